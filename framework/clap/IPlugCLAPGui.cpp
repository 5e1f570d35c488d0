// IPlugCLAP: the gui extension, an X11 window embedded in the host's, sized by the plug-in's
// size rule.
#include <cstring>
#include <mutex>

#include "framework/clap/ClapGuard.h"
#include "framework/clap/IPlugCLAP.h"

namespace iplug {

namespace {

bool isX11(const char* api) { return api != nullptr && std::strcmp(api, CLAP_WINDOW_API_X11) == 0; }

}  // namespace

bool IPlugCLAP::guiCreate(const char* api, bool isFloating) {
  if (!HasUI() || isFloating || !isX11(api)) return false;
  guiCreated_ = true;
  return true;
}

void IPlugCLAP::guiDestroy() {
  std::lock_guard<std::recursive_mutex> tick(tickLock());
  if (windowOpen_) CloseWindow();
  windowOpen_ = false;
  guiCreated_ = false;
  parentWindow_ = 0;
}

bool IPlugCLAP::guiAdjustSize(std::uint32_t* width, std::uint32_t* height) const {
  if (width == nullptr || height == nullptr) return false;
  int w = static_cast<int>(std::min<std::uint32_t>(*width, 1u << 20));
  int h = static_cast<int>(std::min<std::uint32_t>(*height, 1u << 20));
  ConstrainEditorResize(w, h);
  *width = static_cast<std::uint32_t>(w);
  *height = static_cast<std::uint32_t>(h);
  return true;
}

bool IPlugCLAP::guiSetSize(std::uint32_t width, std::uint32_t height) {
  int w = static_cast<int>(std::min<std::uint32_t>(width, 1u << 20));
  int h = static_cast<int>(std::min<std::uint32_t>(height, 1u << 20));
  // A size outside the rule is refused; the host asks adjust_size for one that fits. Both are in
  // the host's units.
  if (!ConstrainEditorResize(w, h)) return false;
  HostSetEditorSize(w, h);
  return true;
}

bool IPlugCLAP::guiSetParent(const clap_window* window) {
  if (!guiCreated_ || window == nullptr || !isX11(window->api) || window->x11 == 0) return false;
  std::lock_guard<std::recursive_mutex> tick(tickLock());
  parentWindow_ = window->x11;
  // OpenWindow answers with the window it opened in, or null when it could not open.
  windowOpen_ = OpenWindow(reinterpret_cast<void*>(parentWindow_)) != nullptr;
  return windowOpen_;
}

bool IPlugCLAP::guiShow() {
  if (!guiCreated_ || parentWindow_ == 0) return false;
  if (!windowOpen_) {
    std::lock_guard<std::recursive_mutex> tick(tickLock());
    windowOpen_ = OpenWindow(reinterpret_cast<void*>(parentWindow_)) != nullptr;
  }
  return windowOpen_;
}

bool IPlugCLAP::guiHide() {
  if (!guiCreated_) return false;
  std::lock_guard<std::recursive_mutex> tick(tickLock());
  if (windowOpen_) CloseWindow();
  windowOpen_ = false;
  return true;
}

const clap_plugin_gui IPlugCLAP::kGui = {
    // is_api_supported
    [](const clap_plugin* p, const char* api, bool isFloating) {
      return clapGuarded(false, [&] { return from(p)->HasUI() && !isFloating && isX11(api); });
    },
    // get_preferred_api
    [](const clap_plugin*, const char** api, bool* isFloating) {
      if (api == nullptr || isFloating == nullptr) return false;
      *api = CLAP_WINDOW_API_X11;
      *isFloating = false;
      return true;
    },
    [](const clap_plugin* p, const char* api, bool isFloating) {
      return clapGuarded(false, [&] { return from(p)->guiCreate(api, isFloating); });
    },
    [](const clap_plugin* p) { clapGuardedVoid([&] { from(p)->guiDestroy(); }); },
    // set_scale: X11 sizes are physical pixels; the host's scale sets the editor's size in
    // them (the panel's size times the scale) in place of the screen's own.
    [](const clap_plugin* p, double scale) {
      return clapGuarded(false, [&] { return from(p)->OnHostContentScale(static_cast<float>(scale)); });
    },
    // get_size
    [](const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
      if (width == nullptr || height == nullptr || !from(p)->guiCreated_) return false;
      *width = static_cast<std::uint32_t>(from(p)->GetEditorWidth());
      *height = static_cast<std::uint32_t>(from(p)->GetEditorHeight());
      return true;
    },
    // can_resize
    [](const clap_plugin* p) { return from(p)->GetHostResizeEnabled(); },
    // get_resize_hints: the panel keeps its proportion.
    [](const clap_plugin* p, clap_gui_resize_hints* hints) {
      if (hints == nullptr) return false;
      const Config& c = from(p)->GetConfig();
      const bool resizable = c.plugHostResize;
      hints->can_resize_horizontally = resizable;
      hints->can_resize_vertically = resizable;
      hints->preserve_aspect_ratio = resizable && c.plugWidth > 0 && c.plugHeight > 0;
      hints->aspect_ratio_width = static_cast<std::uint32_t>(c.plugWidth > 0 ? c.plugWidth : 0);
      hints->aspect_ratio_height = static_cast<std::uint32_t>(c.plugHeight > 0 ? c.plugHeight : 0);
      return true;
    },
    [](const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
      return clapGuarded(false, [&] { return from(p)->guiAdjustSize(width, height); });
    },
    [](const clap_plugin* p, std::uint32_t width, std::uint32_t height) {
      return clapGuarded(false, [&] { return from(p)->guiSetSize(width, height); });
    },
    [](const clap_plugin* p, const clap_window* window) {
      return clapGuarded(false, [&] { return from(p)->guiSetParent(window); });
    },
    // set_transient: only for floating windows, which we do not offer.
    [](const clap_plugin*, const clap_window*) { return false; },
    // suggest_title: floating windows only.
    [](const clap_plugin*, const char*) {},
    [](const clap_plugin* p) { return clapGuarded(false, [&] { return from(p)->guiShow(); }); },
    [](const clap_plugin* p) { return clapGuarded(false, [&] { return from(p)->guiHide(); }); },
};

}  // namespace iplug
