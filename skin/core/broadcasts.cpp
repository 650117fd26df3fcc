#include "skin/core/broadcasts.h"

#include <algorithm>
#include <cstring>

#include "skin/core/suite_message.h"

namespace skin {

bool QueryWindowFlag(TkSuiteNode& Node, uint16_t Sub) {
  if (Node.BeingDestroyed() || (Node.IsWindowControl() && !Node.HandleAllocated())) return false;
  return SuiteFlag(Node.Send(SuiteMessage, SuiteWParam(Sub), 0));
}

void BroadcastToChildControls(TkSuiteNode& Control, uint32_t Msg, uint32_t WParam, intptr_t LParam) {
  for (int i = 0; i < Control.ChildCount(); ++i) {
    TkSuiteNode* c = Control.Child(i);
    if (!c || c->BeingDestroyed()) continue;
    if (!c->IsWindowControl() || !c->HandleAllocated()) {
      c->Send(Msg, WParam, LParam);
    } else if (QueryWindowFlag(*c, scIsSkinned)) {
      c->Send(Msg, WParam, LParam);
    } else {
      BroadcastToChildControls(*c, Msg, WParam, LParam);
    }
  }
}

void TkSkinnedForms::Unregister(TkSuiteNode* Form) {
  for (size_t i = 0; i < FForms.size();) {
    if (FForms[i] == Form) {
      FForms[i] = FForms.back();
      FForms.pop_back();
    } else {
      ++i;
    }
  }
}

TkSkinnedForms& SkinnedForms() {
  static TkSkinnedForms s;
  return s;
}

void BroadcastToSkinnedForms(uint32_t Msg, uint32_t WParam, intptr_t LParam) {
  // A copy: a form may unregister while it handles the message.
  const std::vector<TkSuiteNode*> forms = SkinnedForms().Items();
  for (TkSuiteNode* f : forms) {
    const auto& now = SkinnedForms().Items();
    if (!f || std::find(now.begin(), now.end(), f) == now.end() || f->BeingDestroyed() || !f->IsForm()) continue;
    f->Send(Msg, WParam, LParam);
    BroadcastToChildControls(*f, Msg, WParam, LParam);
  }
}

void BroadcastToAllForms(const std::function<std::vector<TkSuiteNode*>()>& Components, uint32_t Msg, uint32_t WParam,
                         intptr_t LParam) {
  std::vector<TkSuiteNode*> list = Components();
  for (int i = int(list.size()) - 1; i >= 0; --i) {
    list = Components();
    if (i >= int(list.size())) {
      i = int(list.size());  // the list shrank: go on from its new end
      continue;
    }
    TkSuiteNode* f = list[size_t(i)];
    if (!f || !f->IsForm() || f->IsMDIChild() || f->BeingDestroyed() || f->Loading()) continue;
    if (QueryWindowFlag(*f, scIsSkinned)) continue;
    f->Send(Msg, WParam, LParam);
    BroadcastToChildControls(*f, Msg, WParam, LParam);
  }
  BroadcastToSkinnedForms(Msg, WParam, LParam);
}

intptr_t ApplyEditorPreview(TkSkinManager& Manager, uintptr_t WParam, const void* Data, size_t DataSize) {
  if (WParam != 7 || !Data || DataSize < PreviewRecordSize) return 0;
  const auto* p = static_cast<const uint8_t*>(Data);
  const uint32_t magic = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  if (magic != 0xA400) return 0;
  auto field = [&](size_t Offset, size_t Size) {
    const char* s = reinterpret_cast<const char*>(p + Offset);
    return std::string(s, strnlen(s, Size));
  };
  const std::string name = field(4, 128), dir = field(132, 513), text = field(645, 30001);
  Manager.PreviewMode = true;
  Manager.HoldBroadcasts();
  Manager.PreviewText = text;
  Manager.SetSkinDirectory(dir);
  Manager.SetSkinName(name);
  Manager.ReleaseBroadcasts(true, false);
  Manager.PreviewText.clear();
  return 1;
}

}  // namespace skin
