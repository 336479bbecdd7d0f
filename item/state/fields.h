// Live fields in item texts: the pre-scan at load and the expansion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Sets the need flags, fills the storage-card list and resets display texts.
void ScanFieldNeeds();
// Rebuilds every text and meter item's display_text from its template.
void ExpandTextFields();

std::u16string FieldPart(std::u16string_view inner, int part);
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view find,
                          std::u16string_view replacement);
std::u16string DecodeEntities(std::u16string_view text);
std::u16string FormatByteCount(std::uint64_t bytes);
