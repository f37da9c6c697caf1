// dozimetar: reads out and sets up a personal electronic dosimeter on a serial line.
int main() { return 0; }
