// The game of the cross-built consumer: it only has to compile for the target
// system while its art is converted on the build machine.
int main() { return 0; }
