// Process entry of the calculator.
int main() { return 0; }
