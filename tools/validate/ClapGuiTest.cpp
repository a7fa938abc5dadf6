// clap-gui: the editor embedded in a host window as CLAP's sequence has it
// (is_api_supported, create, set_scale, get_size, set_parent, show, hide,
// show, destroy), kept alive by the host's timers and file descriptors; it
// puts a window inside the parent, and after destroy nothing of it stays
// registered with the host; a second editor on a new parent works the same.
// (The parent stays until gui.destroy: CLAP sets no rule for a parent that
// goes first, and editors drawing through GL die of the X error it causes.)
#include <thread>

#include "tools/validate/ClapSuite.h"
#include "tools/validate/EditorParentWindow.h"
#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

#ifdef _WIN32
constexpr const char* kApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* kApi = CLAP_WINDOW_API_X11;
#endif
constexpr uint32_t kMaxSide = 8192;

clap_window Parent(const EditorParentWindow& window)
{
  clap_window parent;
  parent.api = kApi;
#ifdef _WIN32
  parent.win32 = window.Handle();
#else
  parent.x11 = clap_xwnd(reinterpret_cast<uintptr_t>(window.Handle()));
#endif
  return parent;
}

void Pump(ClapBench& bench, EditorParentWindow* window, int milliseconds)
{
  for (int elapsed = 0; elapsed < milliseconds; elapsed += 20) {
    if (window)
      window->Pump(10);
    bench.Host().PumpMainThread(10);
  }
}

}  // namespace

TestResult RunClapGui(ClapTestContext& context)
{
  Verdict verdict("clap-gui");
  std::string error;
  std::unique_ptr<ClapBench> bench = context.NewBench(verdict);
  if (!bench)
    return verdict.Finish("");
  const auto* gui = bench->Plugin().Extension<clap_plugin_gui>(CLAP_EXT_GUI);
  if (!gui)
    return verdict.Skip("no gui extension");
  const clap_plugin* p = bench->Instance();
  if (!gui->is_api_supported || !gui->create || !gui->destroy || !gui->get_size || !gui->set_parent || !gui->show ||
      !gui->hide) {
    verdict.Fail("the gui table has a null entry a host needs");
    return verdict.Finish("");
  }
  if (!gui->is_api_supported(p, kApi, false))
    return verdict.Skip(std::string("no embedded ") + kApi + " editor");
  if (!EditorParentWindow::Supported())
    return verdict.Skip("this build opens no editor windows");
  uint32_t width = 0, height = 0;
  for (int round = 0; round < 2; ++round) {
    auto window = std::make_unique<EditorParentWindow>();
    if (!window->Create(&error))
      return verdict.Skip("no parent window: " + error);
    Breadcrumb("gui.create (round %d)", round + 1);
    if (!gui->create(p, kApi, false)) {
      verdict.Fail("gui.create answered false for an API it supports");
      break;
    }
    if (gui->set_scale)
      gui->set_scale(p, 1.0);
    if (!gui->get_size(p, &width, &height) || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
      verdict.Failf("gui.get_size answers %u x %u", width, height);
    if (gui->can_resize)
      gui->can_resize(p);
    const clap_window parent = Parent(*window);
    Breadcrumb("gui.set_parent");
    if (!gui->set_parent(p, &parent))
      verdict.Fail("gui.set_parent answered false");
    if (!gui->show(p))
      verdict.Fail("gui.show answered false");
    Pump(*bench, window.get(), 200);
    if (window->ChildCount() == 0)
      verdict.Fail("after set_parent and show no window lies inside the parent");
    gui->hide(p);
    Pump(*bench, window.get(), 60);
    gui->show(p);
    Pump(*bench, window.get(), 100);
    Breadcrumb("gui.destroy (round %d)", round + 1);
    gui->destroy(p);
    Pump(*bench, window.get(), 40);
    if (bench->Host().TimerCount() || bench->Host().FdCount())
      verdict.Failf("after gui.destroy %zu timers and %zu file descriptors are still registered",
                    bench->Host().TimerCount(), bench->Host().FdCount());
  }
  CheckBenchFaults(*bench, verdict);
  return verdict.Finish(Format("%u x %u, two editors in turn", width, height));
}

}  // namespace validate
