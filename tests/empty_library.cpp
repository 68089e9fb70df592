// A shared library that exports none of the S7 client's functions.
extern "C"
#ifdef _WIN32
    __declspec(dllexport)
#endif
    int velkast_not_snap7() {
  return 0;
}
