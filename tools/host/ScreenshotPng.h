#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes width x height RGBA rows (top to bottom) as an 8-bit RGBA PNG,
// replacing path only once the whole file is written. Any thread.
bool WriteScreenshotPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                        std::string* error);
