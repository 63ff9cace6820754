/*
 * Forwards the run's dialogs, bar drawing and progress window calls to Win32. Opaque references
 * are cast to handles and back without any table, so each stays valid just as long as the handle
 * behind it. Dialog texts are escaped ANSI names made wide for the call, while the window title
 * starts as UTF-8. A chosen save name is made a full path before it is turned back into a name and
 * checked against the caller's buffer.
 */
#include "platform/win32/window_system.h"

#include <commdlg.h>
#include <process.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/texts.h"
#include "platform/win32/names.h"
#include "platform/win32/ui/ui.h"
#include "platform/win32/wide_names.h"

namespace tobrino::win32 {

namespace {

HDC ToDc(SurfaceRef s) {
  return reinterpret_cast<HDC>(s);
}
HGDIOBJ ToObject(DrawObjectRef o) {
  return reinterpret_cast<HGDIOBJ>(o);
}
DrawObjectRef FromObject(HGDIOBJ o) {
  return reinterpret_cast<DrawObjectRef>(o);
}

}  // namespace

int Win32Dialogs::ShowMessage(WindowRef owner, const char* text, const char* caption,
                              std::uint32_t style) {
  return MessageBoxW(ToWindow(owner), WideFromName(text).c_str(), WideFromName(caption).c_str(),
                     style);
}

bool Win32Dialogs::ChooseSaveName(const SaveAsRequest& request) {
  // Pairs of texts, each ended by a NUL, the list by a further one.
  std::wstring filter;
  // An empty piece ends the list, so each step goes one past a piece's NUL. A null filter gives an
  // empty string.
  for (const char* piece = request.filter; piece != nullptr && *piece != '\0';
       piece += std::strlen(piece) + 1) {
    filter += WideFromName(piece);
    filter += L'\0';
  }
  const std::wstring title = request.title != nullptr ? WideFromName(request.title) : L"";
  const std::wstring extension = WideFromName(request.defaultExtension);
  // Serves as both input and output: the dialog shows the name found here and replaces it with the
  // choice. The copy below stops one short of the end to keep a closing NUL.
  std::vector<wchar_t> file(request.fileCapacity, L'\0');
  const std::wstring current = WideFromName(request.file);
  std::copy_n(current.begin(), std::min<std::size_t>(current.size(), file.size() - 1),
              file.begin());

  OPENFILENAMEW dialog{};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  dialog.hwndOwner = ToWindow(request.owner);
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = request.filterIndex;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = request.fileCapacity;
  // A null title makes the dialog show its own default one, which an empty string would not ask
  // for.
  dialog.lpstrTitle = request.title != nullptr ? title.c_str() : nullptr;
  dialog.Flags = request.flags;
  dialog.lpstrDefExt = extension.c_str();
  if (!GetSaveFileNameW(&dialog)) return false;
  // Whole, as every name of the run is: the current folder never decides
  // what a name means.
  const std::string chosen = NameFromWide(FullPath(file.data()));
  // The name must fit the request's buffer, as the ANSI dialog's own buffer
  // had to hold it: a longer one counts as no name, as it did there.
  if (chosen.size() + 1 > request.fileCapacity) return false;
  // Reached only with a name that fits, NUL included; on the earlier returns the request's buffer
  // keeps its old content.
  std::memcpy(request.file, chosen.c_str(), chosen.size() + 1);
  return true;
}

SurfaceRef Win32Canvas::GetSurface(WindowRef frame) {
  // The context is borrowed from the window and has to be returned through ReleaseSurface.
  return reinterpret_cast<SurfaceRef>(GetDC(ToWindow(frame)));
}

void Win32Canvas::ReleaseSurface(WindowRef frame, SurfaceRef surface) {
  ReleaseDC(ToWindow(frame), ToDc(surface));
}

FrameRect Win32Canvas::GetClientRect(WindowRef frame) {
  RECT r{};
  ::GetClientRect(ToWindow(frame), &r);
  return FrameRect{r.left, r.top, r.right, r.bottom};
}

DrawObjectRef Win32Canvas::CreatePen(int style, int width, std::uint32_t colour) {
  return FromObject(::CreatePen(style, width, colour));
}

DrawObjectRef Win32Canvas::CreateSolidBrush(std::uint32_t colour) {
  return FromObject(::CreateSolidBrush(colour));
}

DrawObjectRef Win32Canvas::SelectObject(SurfaceRef surface, DrawObjectRef object) {
  // Hands back the object that was selected until now, which the caller needs to restore the
  // surface before deleting its own object.
  return FromObject(::SelectObject(ToDc(surface), ToObject(object)));
}

void Win32Canvas::Rectangle(SurfaceRef surface, int left, int top, int right, int bottom) {
  ::Rectangle(ToDc(surface), left, top, right, bottom);
}

void Win32Canvas::DeleteObject(DrawObjectRef object) {
  ::DeleteObject(ToObject(object));
}

void Win32Canvas::Erase(SurfaceRef surface, int left, int top, int right, int bottom) {
  const RECT inside{left, top, right, bottom};
  // FillRect accepts a system colour index plus one in place of a brush handle. Nothing is
  // created, so there is nothing to delete. The right and bottom edges are not filled.
  FillRect(ToDc(surface), &inside, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_MENU + 1)));
}

void Win32Window::Pause(std::uint32_t milliseconds) {
  Sleep(milliseconds);
}

void Win32Window::Hide(WindowRef window) {
  ShowWindow(ToWindow(window), SW_HIDE);
}

void Win32Window::EndProgram(WindowRef window) {
  // Sent, not posted: the window procedure has dealt with the message by the time this returns.
  SendMessageA(ToWindow(window), WM_DESTROY, 0, 0);
}

void Win32Window::ShowPosition(WindowRef window, int index, int count, const char*) {
  // Index 2 of 5 adds " (2/5)" to the title; the path is not used.
  const std::string title = std::string(text::kWindowTitle) + " (" + std::to_string(index) + "/" +
                            std::to_string(count) + ")";
  SetWindowTextW(ToWindow(window), WideFromUtf8(title).c_str());
}

}  // namespace tobrino::win32
