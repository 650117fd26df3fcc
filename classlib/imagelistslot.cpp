// The image-list slot of a common control.
#include "classlib/imagelistslot.h"

#include "platform/controls/controls.h"

// Nulls are fine on both sides: a null V leaves Slot and Source null. The old source is moved out
// before Source is overwritten, so it outlives the swap.
std::unique_ptr<TImageListSource> ExchangeImageList(TComponent* Owner, TCustomImageList*& Slot,
                                                    std::unique_ptr<TImageListSource>& Source, TCustomImageList* V) {
  if (Slot) Slot->RemoveFreeNotification(Owner);
  Slot = V;
  auto old = std::move(Source);
  Source = V ? NewImageListSource(V) : nullptr;
  if (V) V->FreeNotification(Owner);
  return old;
}
