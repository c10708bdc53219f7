#!/bin/sh
# Makes DIST/repository/, the release's packages as apt and dnf fetch
# them, to publish whole on any static web host at URL:
#   apt/   a flat apt repository ("Suites: ./", no component, which Debian
#          12 and 13 both read): the release's .deb files, Packages,
#          Packages.gz, Packages.xz and Release
#   dnf/   the release's .rpm files and repodata/ (createrepo_c)
#   rmdx.sources, rmdx.repo   what a user puts in /etc/apt/sources.list.d
#          or /etc/yum.repos.d to take them from URL
# The packages are the very files of DIST that SHA256SUMS lists. Nothing
# here is signed: script/sign-release adds apt/InRelease, apt/Release.gpg,
# dnf/repodata/repomd.xml.asc and the public key, as
# rmdx-archive-keyring.gpg (what apt's Signed-By reads) and
# rmdx-archive-keyring.asc (what dnf's gpgkey reads).
#
#   SOURCE_DATE_EPOCH=EPOCH release-repositories.sh DIST URL
#
# Run by cmake/release.cmake. Every date and time in the metadata is the
# source date, so two builds give the same bytes. The tools are apt-utils'
# apt-ftparchive, createrepo-c's createrepo_c, gzip and xz (the
# repository_packages of lib/packages.sh).
set -eu

usage="usage: release-repositories.sh DIST URL"
dist=${1:?$usage}
url=${2:?$usage}
epoch=${SOURCE_DATE_EPOCH:?release-repositories.sh: set SOURCE_DATE_EPOCH}
url=${url%/}
for tool in apt-ftparchive createrepo_c gzip xz; do
    command -v "$tool" >/dev/null ||
        { echo "release: $tool is not installed (lib/packages.sh, repository_packages)" >&2; exit 1; }
done
repository=$dist/repository
rm -rf "$repository"
mkdir -p "$repository/apt" "$repository/dnf"

# The same files, not copies that might drift: what SHA256SUMS lists.
packages=$(sed -n 's/^[0-9a-f]\{64\}  \(.*\.\(deb\|rpm\)\)$/\1/p' "$dist/SHA256SUMS")
[ -n "$packages" ] || { echo "release: $dist/SHA256SUMS lists no .deb or .rpm" >&2; exit 1; }
for file in $packages; do
    case "$file" in
    *.deb) cp "$dist/$file" "$repository/apt/" ;;
    *.rpm) cp "$dist/$file" "$repository/dnf/" ;;
    esac
done

date=$(date -u -d "@$epoch" '+%a, %d %b %Y %H:%M:%S UTC')
(
    cd "$repository/apt"
    apt-ftparchive packages . >Packages
    gzip -9 -n -k Packages
    xz -9 -k Packages
    # Suite and Codename name no Debian release: the one repository serves
    # them all.
    apt-ftparchive -o APT::FTPArchive::Release::Origin=rmdx -o APT::FTPArchive::Release::Label=rmdx \
        -o APT::FTPArchive::Release::Suite=stable -o APT::FTPArchive::Release::Codename=rmdx \
        -o APT::FTPArchive::Release::Description="rmdx release packages" \
        -o "APT::FTPArchive::Release::Date=$date" release . >Release.new
    mv Release.new Release
)
grep -q "^Date: $date\$" "$repository/apt/Release" ||
    { echo "release: apt-ftparchive did not date $repository/apt/Release at the source date" >&2; exit 1; }

# createrepo_c reads each rpm's file time into the metadata: the source
# date, as for the archives' members.
find "$repository/dnf" -name '*.rpm' -exec touch -d "@$epoch" {} +
createrepo_c --quiet --revision "$epoch" --set-timestamp-to-revision --no-database \
    --general-compress-type=gz "$repository/dnf" >&2
# gzip's headers would otherwise carry createrepo_c's own clock.
for file in "$repository"/dnf/repodata/*; do
    touch -d "@$epoch" "$file"
done

cat >"$repository/rmdx.sources" <<EOF
Types: deb
URIs: $url/apt/
Suites: ./
Signed-By: /usr/share/keyrings/rmdx-archive-keyring.gpg
EOF
# dnf keeps the metadata it read for metadata_expire (48 hours unless a
# repository says otherwise) and a plain "dnf upgrade" takes nothing newer
# until then: a security fix would wait two days. The repository's
# metadata is a few kilobytes, and dnf reads only repomd.xml and its
# signature when nothing changed, so an hour costs little and brings a new
# revision to "dnf upgrade", and to dnf's hourly makecache timer, within
# the hour, as "apt update" brings it at once. The packages carry no
# signature of their own (script/sign-release changes no byte of them):
# repo_gpgcheck has dnf check repomd.xml's signature, and through it the
# sha256 of every package, as apt checks a .deb through InRelease.
cat >"$repository/rmdx.repo" <<EOF
[rmdx]
name=rmdx
baseurl=$url/dnf/
enabled=1
gpgcheck=0
repo_gpgcheck=1
gpgkey=$url/rmdx-archive-keyring.asc
metadata_expire=1h
EOF
