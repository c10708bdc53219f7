// The version of this build and the date of its sources, for whoever must
// tell an installed copy: `readelf -n` shows it as a note of owner "rmdx",
// `strings` finds the text. The section is not allocated, so it lies in
// the file only: no page of it is mapped and no instruction reads it, and
// a run costs what it cost without it.
//
// RMDX_VERSION and RMDX_SOURCE_DATE come from the build, as string
// literals. "%note" rather than "@note": on Arm "@" starts a comment.
asm(R"(
    .pushsection .note.rmdx, "", %note
    .balign 4
    .long 2f - 1f
    .long 4f - 3f
    .long 1
1:  .asciz "rmdx"
2:  .balign 4
3:  .asciz "rmdx )" RMDX_VERSION " " RMDX_SOURCE_DATE R"("
4:  .balign 4
    .popsection
)");
