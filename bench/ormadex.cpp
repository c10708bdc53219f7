// The target of the benchmark: a static program that does nothing. Every
// variant ends by running it, so the time it takes to run it directly is
// what each variant's own cost is measured against.
int main() { return 0; }
