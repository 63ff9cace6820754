#include "tools/deflate.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tobrino::compress {

namespace {

// ---------------------------------------------------------------------------
// Checksums

std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// ---------------------------------------------------------------------------
// Deflate

// Writes bits least significant first, as deflate packs them.
class BitWriter {
 public:
  void Put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used_ == 0) out_ += '\0';
      if ((value >> i) & 1) out_.back() = static_cast<char>(out_.back() | (1 << used_));
      used_ = (used_ + 1) % 8;
    }
  }
  // A Huffman code goes out most significant bit first.
  void PutCode(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
    Put(reversed, length);
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
  int used_ = 0;  // bits used in the last byte
};

// The base values and extra bits of the length codes 257..285 and of the
// distance codes 0..29.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code lengths of the code-length alphabet are sent.
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

constexpr int kWindow = 32768;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kMaxChain = 256;  // candidates tried per position

// One LZ77 item: a literal byte (distance 0) or a match.
struct Item {
  int length;  // the literal's byte when distance is 0
  int distance;
};

int LengthCode(int length) {
  int code = 0;
  while (code + 1 < 29 && kLengthBase[code + 1] <= length) ++code;
  return code;
}

int DistanceCode(int distance) {
  int code = 0;
  while (code + 1 < 30 && kDistanceBase[code + 1] <= distance) ++code;
  return code;
}

// Greedy LZ77 over hash chains of three-byte prefixes, with one step of lazy
// matching: a match is put off when the next position has a longer one.
std::vector<Item> FindMatches(std::string_view in) {
  const int n = static_cast<int>(in.size());
  constexpr int kHashSize = 1 << 15;
  std::vector<int> head(kHashSize, -1);
  std::vector<int> previous(static_cast<std::size_t>(n), -1);
  const auto byte = [&](int i) {
    return static_cast<unsigned char>(in[static_cast<std::size_t>(i)]);
  };
  const auto hash = [&](int i) {
    return ((byte(i) << 10) ^ (byte(i + 1) << 5) ^ byte(i + 2)) & (kHashSize - 1);
  };
  int inserted = 0;  // positions below this are in the chains
  const auto insertUpTo = [&](int end) {
    for (; inserted < end && inserted + kMinMatch <= n; ++inserted) {
      const int h = hash(inserted);
      previous[static_cast<std::size_t>(inserted)] = head[static_cast<std::size_t>(h)];
      head[static_cast<std::size_t>(h)] = inserted;
    }
  };
  // The longest match at `at` among earlier positions; ties go to the nearest.
  const auto longest = [&](int at, int& distance) {
    if (at + kMinMatch > n) return 0;
    insertUpTo(at);
    int best = 0;
    int chain = 0;
    for (int c = head[static_cast<std::size_t>(hash(at))];
         c >= 0 && at - c <= kWindow && chain < kMaxChain;
         c = previous[static_cast<std::size_t>(c)], ++chain) {
      const int limit = std::min(kMaxMatch, n - at);
      int length = 0;
      while (length < limit && in[static_cast<std::size_t>(c + length)] ==
                                   in[static_cast<std::size_t>(at + length)]) {
        ++length;
      }
      if (length > best) {
        best = length;
        distance = at - c;
        if (length == limit) break;
      }
    }
    return best >= kMinMatch ? best : 0;
  };

  std::vector<Item> items;
  int at = 0;
  while (at < n) {
    int distance = 0;
    const int length = longest(at, distance);
    if (length == 0) {
      items.push_back({byte(at), 0});
      ++at;
      continue;
    }
    int nextDistance = 0;
    if (length < kMaxMatch && longest(at + 1, nextDistance) > length) {
      items.push_back({byte(at), 0});
      ++at;
      continue;
    }
    items.push_back({length, distance});
    at += length;
  }
  return items;
}

// Code lengths of a Huffman code for `frequencies`, none longer than
// `limit`. Every symbol with a frequency gets a code; at least two symbols
// get one, so that the code is complete.
std::vector<int> CodeLengths(std::vector<std::uint32_t> frequencies, int limit) {
  const std::size_t count = frequencies.size();
  int used = 0;
  for (const std::uint32_t f : frequencies) used += f > 0;
  for (std::size_t i = 0; used < 2 && i < count; ++i) {
    if (frequencies[i] == 0) {
      frequencies[i] = 1;
      ++used;
    }
  }
  for (;;) {
    // Nodes: leaves first, then the merged ones; two queues in order of
    // weight, leaves sorted by frequency and then by symbol.
    struct Node {
      std::uint64_t weight;
      int parent;
    };
    std::vector<Node> nodes;
    std::vector<int> leafOf;  // node index -> symbol, for the leaves
    for (std::size_t s = 0; s < count; ++s) {
      if (frequencies[s] > 0) leafOf.push_back(static_cast<int>(s));
    }
    std::stable_sort(leafOf.begin(), leafOf.end(), [&](int a, int b) {
      return frequencies[static_cast<std::size_t>(a)] < frequencies[static_cast<std::size_t>(b)];
    });
    for (const int s : leafOf) nodes.push_back({frequencies[static_cast<std::size_t>(s)], -1});
    const std::size_t leaves = nodes.size();
    std::size_t nextLeaf = 0;
    std::size_t nextMerged = leaves;
    const auto take = [&]() {
      if (nextLeaf < leaves &&
          (nextMerged >= nodes.size() || nodes[nextLeaf].weight <= nodes[nextMerged].weight)) {
        return nextLeaf++;
      }
      return nextMerged++;
    };
    for (std::size_t merges = 0; merges + 1 < leaves; ++merges) {
      const std::size_t a = take();
      const std::size_t b = take();
      nodes.push_back({nodes[a].weight + nodes[b].weight, -1});
      nodes[a].parent = nodes[b].parent = static_cast<int>(nodes.size() - 1);
    }
    std::vector<int> lengths(count, 0);
    int longest = 0;
    for (std::size_t i = 0; i < leaves; ++i) {
      int depth = 0;
      for (int p = nodes[i].parent; p >= 0; p = nodes[static_cast<std::size_t>(p)].parent) ++depth;
      lengths[static_cast<std::size_t>(leafOf[i])] = depth;
      longest = std::max(longest, depth);
    }
    if (longest <= limit) return lengths;
    // Too deep: flatten the frequencies and build again.
    for (std::uint32_t& f : frequencies) {
      if (f > 0) f = (f + 1) / 2;
    }
  }
}

// Canonical codes for the lengths (RFC 1951, 3.2.2).
std::vector<std::uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
  int maxLength = 0;
  for (const int l : lengths) maxLength = std::max(maxLength, l);
  std::vector<std::uint32_t> perLength(static_cast<std::size_t>(maxLength) + 1, 0);
  for (const int l : lengths) {
    if (l > 0) ++perLength[static_cast<std::size_t>(l)];
  }
  std::vector<std::uint32_t> next(static_cast<std::size_t>(maxLength) + 2, 0);
  std::uint32_t code = 0;
  for (int bits = 1; bits <= maxLength; ++bits) {
    code = (code + perLength[static_cast<std::size_t>(bits) - 1]) << 1;
    next[static_cast<std::size_t>(bits)] = code;
  }
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s] > 0) codes[s] = next[static_cast<std::size_t>(lengths[s])]++;
  }
  return codes;
}

// The code lengths of both alphabets run-length coded with the symbols 16
// (repeat the previous 3 to 6 times), 17 (3 to 10 zeros) and 18 (11 to 138
// zeros). Each item is a symbol and the value of its extra bits.
std::vector<std::pair<int, int>> RunLengths(const std::vector<int>& lengths) {
  std::vector<std::pair<int, int>> out;
  std::size_t i = 0;
  while (i < lengths.size()) {
    const int l = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == l) ++run;
    if (l == 0 && run >= 3) {
      const std::size_t take = std::min<std::size_t>(run, 138);
      if (take >= 11) {
        out.push_back({18, static_cast<int>(take - 11)});
      } else {
        out.push_back({17, static_cast<int>(take - 3)});
      }
      i += take;
    } else if (l != 0 && run >= 4) {
      out.push_back({l, 0});
      const std::size_t take = std::min<std::size_t>(run - 1, 6);
      out.push_back({16, static_cast<int>(take - 3)});
      i += 1 + take;
    } else {
      out.push_back({l, 0});
      ++i;
    }
  }
  return out;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  crc = ~crc;
  for (const char b : bytes) crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Adler32(std::string_view bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char c : bytes) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

std::string Deflate(std::string_view bytes) {
  const std::vector<Item> items = FindMatches(bytes);
  std::vector<std::uint32_t> literalFrequencies(286, 0);
  std::vector<std::uint32_t> distanceFrequencies(30, 0);
  for (const Item& item : items) {
    if (item.distance == 0) {
      ++literalFrequencies[static_cast<std::size_t>(item.length)];
    } else {
      ++literalFrequencies[257 + static_cast<std::size_t>(LengthCode(item.length))];
      ++distanceFrequencies[static_cast<std::size_t>(DistanceCode(item.distance))];
    }
  }
  ++literalFrequencies[256];  // end of block

  std::vector<int> literalLengths = CodeLengths(literalFrequencies, 15);
  std::vector<int> distanceLengths = CodeLengths(distanceFrequencies, 15);
  std::size_t literalCount = 286;
  while (literalCount > 257 && literalLengths[literalCount - 1] == 0) --literalCount;
  std::size_t distanceCount = 30;
  while (distanceCount > 1 && distanceLengths[distanceCount - 1] == 0) --distanceCount;
  literalLengths.resize(literalCount);
  distanceLengths.resize(distanceCount);

  std::vector<int> allLengths = literalLengths;
  allLengths.insert(allLengths.end(), distanceLengths.begin(), distanceLengths.end());
  const std::vector<std::pair<int, int>> runs = RunLengths(allLengths);
  std::vector<std::uint32_t> runFrequencies(19, 0);
  for (const auto& [symbol, extra] : runs) ++runFrequencies[static_cast<std::size_t>(symbol)];
  const std::vector<int> runLengths = CodeLengths(runFrequencies, 7);
  std::size_t runCount = 19;
  while (runCount > 4 &&
         runLengths[static_cast<std::size_t>(kCodeLengthOrder[runCount - 1])] == 0) {
    --runCount;
  }

  const std::vector<std::uint32_t> literalCodes = CanonicalCodes(literalLengths);
  const std::vector<std::uint32_t> distanceCodes = CanonicalCodes(distanceLengths);
  const std::vector<std::uint32_t> runCodes = CanonicalCodes(runLengths);

  BitWriter out;
  out.Put(1, 1);  // final block
  out.Put(2, 2);  // dynamic Huffman codes
  out.Put(static_cast<std::uint32_t>(literalCount - 257), 5);
  out.Put(static_cast<std::uint32_t>(distanceCount - 1), 5);
  out.Put(static_cast<std::uint32_t>(runCount - 4), 4);
  for (std::size_t i = 0; i < runCount; ++i) {
    out.Put(static_cast<std::uint32_t>(runLengths[static_cast<std::size_t>(kCodeLengthOrder[i])]),
            3);
  }
  for (const auto& [symbol, extra] : runs) {
    const auto s = static_cast<std::size_t>(symbol);
    out.PutCode(runCodes[s], runLengths[s]);
    if (symbol == 16) out.Put(static_cast<std::uint32_t>(extra), 2);
    if (symbol == 17) out.Put(static_cast<std::uint32_t>(extra), 3);
    if (symbol == 18) out.Put(static_cast<std::uint32_t>(extra), 7);
  }
  for (const Item& item : items) {
    if (item.distance == 0) {
      const auto s = static_cast<std::size_t>(item.length);
      out.PutCode(literalCodes[s], literalLengths[s]);
      continue;
    }
    const int lc = LengthCode(item.length);
    const auto ls = 257 + static_cast<std::size_t>(lc);
    out.PutCode(literalCodes[ls], literalLengths[ls]);
    out.Put(static_cast<std::uint32_t>(item.length - kLengthBase[lc]), kLengthExtra[lc]);
    const int dc = DistanceCode(item.distance);
    const auto ds = static_cast<std::size_t>(dc);
    out.PutCode(distanceCodes[ds], distanceLengths[ds]);
    out.Put(static_cast<std::uint32_t>(item.distance - kDistanceBase[dc]), kDistanceExtra[dc]);
  }
  out.PutCode(literalCodes[256], literalLengths[256]);
  return out.Take();
}

std::string ZlibCompress(std::string_view bytes) {
  // CMF 0x78: deflate with a 32 KiB window; FLG 0xDA: the best compression,
  // with the check bits that make CMF * 256 + FLG a multiple of 31.
  std::string out = "\x78\xDA";
  out += Deflate(bytes);
  const std::uint32_t adler = Adler32(bytes);
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
  return out;
}

}  // namespace tobrino::compress
