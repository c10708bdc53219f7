// int wait_seconds = 30; in a comment is none
int const wait_seconds = 30;
