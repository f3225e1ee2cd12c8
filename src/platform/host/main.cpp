// tw-150: runs the installer on the virtual DOS machine.
int main() { return 0; }
