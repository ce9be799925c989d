// zlib-format compression and decompression of memory blocks.
#include <zlib.h>

#include <climits>
#include <cstring>
#include <vector>

#include "tool.h"

namespace {

// The most UnCompress will produce: a stream that inflates beyond this is refused rather than
// allowed to exhaust memory.
constexpr size_t kMaxInflatedBytes = size_t{1} << 30;

// Inflates a whole zlib stream; false on damaged or truncated input or beyond the bound.
bool Inflate(const unsigned char* input, int inputLength, std::vector<unsigned char>* result) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<unsigned char*>(input);
  stream.avail_in = static_cast<uInt>(inputLength);
  unsigned char chunk[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = chunk;
    stream.avail_out = sizeof(chunk);
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    result->insert(result->end(), chunk, chunk + (sizeof(chunk) - stream.avail_out));
    if (result->size() > kMaxInflatedBytes) {
      status = Z_MEM_ERROR;
      break;
    }
    // Input used up without the stream's end: truncated.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) status = Z_DATA_ERROR;
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}

}  // namespace

int Compress(unsigned char* out, int outCapacity, const unsigned char* input, int inputLength) {
  if (inputLength < 0) return 0;
  if (out == nullptr || input == nullptr) {
    // The room a compression of inputLength bytes may need (zlib's compressBound for the size).
    const long long length = inputLength;
    const long long bound = length + (length >> 12) + (length >> 14) + (length >> 25) + 13;
    return bound > INT_MAX ? 0 : static_cast<int>(bound);
  }
  if (outCapacity <= 0) return 0;
  uLongf produced = static_cast<uLongf>(outCapacity);
  if (compress2(out, &produced, input, static_cast<uLong>(inputLength), Z_DEFAULT_COMPRESSION) !=
      Z_OK) {
    return 0;
  }
  return static_cast<int>(produced);
}

int UnCompress(unsigned char* out, const unsigned char* input, int inputLength) {
  if (input == nullptr || inputLength <= 0) return 0;
  std::vector<unsigned char> result;
  if (!Inflate(input, inputLength, &result) || result.size() > INT_MAX) return 0;
  // A null out asks only for the length, so callers can size their buffer first.
  if (out != nullptr && !result.empty()) memcpy(out, result.data(), result.size());
  return static_cast<int>(result.size());
}
