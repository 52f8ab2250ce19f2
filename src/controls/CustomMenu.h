#pragma once
#include <windows.h>
#include "BaseWindow.h"
#include "KorrelCore.h"
#include "TMap.h"

// Turns a menu bar or popup into owner-drawn items painted in dark colours while it is attached
// to a window. Not reference-counted: the creator attaches it, detaches it, then deletes it.
// Popup items whose texts were loaded (LoadItems) get a check-mark column as wide as the item is
// high; the items of a menu bar are drawn centred without one.
class CCustomMenu final : public ISubclassedHandler {
 public:
  explicit CCustomMenu(HMENU menu);
  ~CCustomMenu();
  CCustomMenu(const CCustomMenu&) = delete;
  CCustomMenu& operator=(const CCustomMenu&) = delete;

  void OnAttach(IBaseWindow* window) override;
  void OnDetach(IBaseWindow* window) override;
  BOOL OnSubclassMessage(IBaseWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // Sets the dark palette and (re)creates the background brush; E_FAIL without a brush.
  HRESULT SetDarkColors();
  // Replaces the item texts with those of `menu` and its submenus; E_FAIL on a repeated item ID
  // (the texts loaded up to then stay).
  HRESULT LoadItems(HMENU menu);

  // Inspection for the menu's users and tests.
  HMENU Menu() const { return m_menu; }
  IBaseWindow* AttachedWindow() const { return m_window; }
  HBRUSH BackgroundBrush() const { return m_backgroundBrush; }
  const TMap<unsigned int, RStr>& ItemTexts() const { return m_itemTexts; }

 private:
  void ClearItemTexts();
  HRESULT LoadItemsOf(HMENU menu);
  void MeasureItem(MEASUREITEMSTRUCT* measure);
  void DrawItem(const DRAWITEMSTRUCT* draw);

  IBaseWindow* m_window = nullptr;
  HMENU m_menu;
  TMap<unsigned int, RStr> m_itemTexts;
  HBRUSH m_backgroundBrush = nullptr;
  COLORREF m_background = 0;
  COLORREF m_separator = 0;
  COLORREF m_text = 0;
  COLORREF m_selectedText = 0;
  COLORREF m_disabledText = 0;
  COLORREF m_selectedBackground = 0;
};
