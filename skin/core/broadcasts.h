#pragma once
// The skinned-form registry and the broadcast routes of the suite message, written against a
// small node interface that the window layers implement for their forms and controls.
#include <cstdint>
#include <string>
#include <vector>

#include "skin/core/skin_manager.h"

namespace skin {

// One form or control as the broadcasts see it.
class TkSuiteNode {
public:
  virtual ~TkSuiteNode() = default;
  virtual bool BeingDestroyed() const = 0;
  // A window control with its handle; false for window-less controls.
  virtual bool IsWindowControl() const = 0;
  virtual bool HandleAllocated() const = 0;
  // Delivers the message (SendMessage to the handle, or Perform) and returns the answer.
  virtual intptr_t Send(uint32_t Msg, uint32_t WParam, intptr_t LParam) = 0;
  virtual int ChildCount() const = 0;
  virtual TkSuiteNode* Child(int Index) = 0;
  // Forms: MDI children and forms still loading are left out of the all-forms route.
  virtual bool IsForm() const { return false; }
  virtual bool IsMDIChild() const { return false; }
  virtual bool Loading() const { return false; }
};

// Answers of the suite's skinned-window question (sub-command 7): exactly 1 counts.
bool QueryWindowFlag(TkSuiteNode& Node, uint16_t Sub);

// Walks the children of Control: window-less children get the message directly, skinned window
// children get it and pass it on themselves, other window children are walked in turn. A child
// being destroyed is skipped and the walk goes on with its siblings.
void BroadcastToChildControls(TkSuiteNode& Control, uint32_t Msg, uint32_t WParam, intptr_t LParam);

// Forms with a form skin provider, in registration order (removal swaps in the last entry).
class TkSkinnedForms {
public:
  void Register(TkSuiteNode* Form) { FForms.push_back(Form); }
  // Removes every entry of Form.
  void Unregister(TkSuiteNode* Form);
  const std::vector<TkSuiteNode*>& Items() const { return FForms; }

private:
  std::vector<TkSuiteNode*> FForms;
};
TkSkinnedForms& SkinnedForms();

void BroadcastToSkinnedForms(uint32_t Msg, uint32_t WParam, intptr_t LParam);
// Every form of the application that is not a skinned window itself, then the skinned forms.
// Components may go away while the broadcast runs: the walk clamps its index to the shrinking
// list and always finishes with the skinned forms.
void BroadcastToAllForms(const std::function<std::vector<TkSuiteNode*>()>& Components, uint32_t Msg, uint32_t WParam,
                         intptr_t LParam);

// The skin editor's live preview record (WM_COPYDATA with WParam 7): 0xA400, then the name,
// the directory and the description. Answers 1 when applied, 0 for anything else; the record's
// length is checked before any field is read.
inline constexpr size_t PreviewRecordSize = 30646;
intptr_t ApplyEditorPreview(TkSkinManager& Manager, uintptr_t WParam, const void* Data, size_t DataSize);

}  // namespace skin
