// A loadable library that is no plugin: it exports neither entry point.
#ifdef _WIN32
extern "C" __declspec(dllexport) int NotAPlugin()
#else
extern "C" __attribute__((visibility("default"))) int NotAPlugin()
#endif
{
  return 7;
}
