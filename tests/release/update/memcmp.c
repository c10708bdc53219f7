/* The member of musl's libc.a that the rehearsed musl update replaces:
 * memcmp as plain C, the same function in other bytes, as a fix to musl
 * reaches the launcher. */
typedef __SIZE_TYPE__ size_t;

int memcmp(const void *left, const void *right, size_t count)
{
    const unsigned char *l = left;
    const unsigned char *r = right;
    for (; count != 0; count--, l++, r++) {
        if (*l != *r) {
            return *l - *r;
        }
    }
    return 0;
}
