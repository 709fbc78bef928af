/*
 * Swaps the shell in use through one non-owning pointer.
 */
#include "ui/shell.h"

namespace morwick {
namespace {
Shell* g_shell = nullptr;
}

Shell& CurrentShell() {
  // Built on the first call, even under a replacement.
  static DesktopShell desktop;
  return g_shell ? *g_shell : desktop;
}

Shell* SetShell(Shell* shell) {
  Shell* previous = g_shell;
  g_shell = shell;
  return previous;
}

}  // namespace morwick
