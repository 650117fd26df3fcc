#pragma once
// The image-list slot of a common control (the list view's LargeImages and SmallImages, the tab
// controls' Images): the list it names and the source its window draws with.
#include <memory>

#include "classlib/imglist.h"
#include "classlib/persistent.h"

// Puts V in Owner's slot: the old list stops telling Owner of its removal and V starts, and
// Source becomes V's drawing source. Returns the old source, which the caller keeps until its
// window has been told of the new one.
std::unique_ptr<TImageListSource> ExchangeImageList(TComponent* Owner, TCustomImageList*& Slot,
                                                    std::unique_ptr<TImageListSource>& Source, TCustomImageList* V);
