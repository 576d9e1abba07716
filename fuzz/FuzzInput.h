#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Our readers take file paths, so each fuzz input is written to one file in
// a private temporary folder; returns its path.
std::string writeFuzzInput(const uint8_t* data, size_t size, const char* name = "input");
