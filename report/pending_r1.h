#pragma once
// The report utilities and string table, under the names the facade calls them by.
#include <string>

#include "report/resources.h"
#include "report/utils.h"

inline std::string Lookup(const std::string& Key) { return ReportResources()->Lookup(Key); }
