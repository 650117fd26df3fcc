// Entry point of the ground station.
int main(int, char**) { return 0; }
