#pragma once

#include <string>

namespace markwise {

inline void PutBigEndian16(std::string& bytes, unsigned value) {
  bytes += static_cast<char>((value >> 8) & 0xFF);
  bytes += static_cast<char>(value & 0xFF);
}

// A baseline grey JPEG whose frame header (SOF0) states the given size, with
// one quantisation table, the smallest Huffman tables that decode, and a few
// bytes of scan data: a header as a damaged or hostile file may carry.
inline std::string JpegClaiming(unsigned width, unsigned height) {
  std::string jpeg = "\xFF\xD8";  // start of image
  jpeg += "\xFF\xDB";             // quantisation table 0, all ones
  PutBigEndian16(jpeg, 67);
  jpeg += '\0';
  jpeg += std::string(64, '\x01');
  jpeg += "\xFF\xC0";  // frame: 8 bits, height, width, one component
  PutBigEndian16(jpeg, 11);
  jpeg += '\x08';
  PutBigEndian16(jpeg, height);
  PutBigEndian16(jpeg, width);
  jpeg += std::string("\x01\x01\x11\x00", 4);
  for (const char tableClass : {'\x00', '\x10'}) {  // DC and AC table 0: one code, value 0
    jpeg += "\xFF\xC4";
    PutBigEndian16(jpeg, 20);
    jpeg += tableClass;
    jpeg += '\x01';
    jpeg += std::string(15, '\0');
    jpeg += '\0';
  }
  jpeg += "\xFF\xDA";  // scan of the one component
  PutBigEndian16(jpeg, 8);
  jpeg += std::string("\x01\x01\x00\x00\x3F\x00", 6);
  jpeg += std::string(16, '\0');
  jpeg += "\xFF\xD9";  // end of image
  return jpeg;
}

}  // namespace markwise
