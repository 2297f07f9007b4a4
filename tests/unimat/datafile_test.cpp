// The committed data files, read as the programs' loader reads them: a header record of two integers,
// then one record "i j d v" per entry.  Each file must hold every entry of its matrix's lower triangle
// exactly once, in row order, with a value that reads back as the exact entry rounded to double.
#include "universal.h"

#include <fast_float/fast_float.h>
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DataFile {
  const char* name;
  int order;
  bool stiffness;  // a QTRIA file; otherwise a TTRIA file
};

const DataFile files[] = {
    {"QTRIA1.DAT", 1, true}, {"TTRIA1.DAT", 1, false}, {"QTRIA2.DAT", 2, true}, {"TTRIA2.DAT", 2, false},
    {"QTRIA3.DAT", 3, true}, {"TTRIA3.DAT", 3, false}, {"QTRIA4.DAT", 4, true}, {"TTRIA4.DAT", 4, false},
};

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> fields(const std::string& line) {
  std::istringstream in(line);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// An integer that fills the whole field, as a free-format integer item must.
bool integer(const std::string& s, int& v) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc{} && end == s.data() + s.size();
}

class UnimatDataFiles : public ::testing::TestWithParam<DataFile> {};

TEST_P(UnimatDataFiles, HoldEveryEntryOnceWithItsCorrectlyRoundedValue) {
  const DataFile& file = GetParam();
  const int n = unimat::node_count(file.order);
  const unimat::Matrix exact = file.stiffness ? unimat::qtria(file.order) : unimat::ttria(file.order);
  const std::string text = contents(std::string(UNIMAT_DATA_DIR) + "/" + file.name);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\r'), std::string::npos) << "lines end with LF alone";
  ASSERT_EQ(text.back(), '\n');

  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }

  auto header = fields(lines[0]);
  ASSERT_EQ(header.size(), 2u) << lines[0];
  int first = 0, m = 0;
  ASSERT_TRUE(integer(header[0], first) && integer(header[1], m)) << lines[0];
  EXPECT_EQ(first, file.order);
  ASSERT_EQ(m, n * (n + 1) / 2);
  ASSERT_EQ(static_cast<int>(lines.size()), m + 1) << "one record per entry and nothing after them";

  // The real-item syntax of the free-format reader, narrowed to the form written: at least 17
  // significant digits in d.ddd and an exponent.
  const std::regex real("-?[0-9]\\.[0-9]{16,}E[+-][0-9]{2,3}");
  int record = 1;
  for (int row = 1; row <= n; ++row)
    for (int column = 1; column <= row; ++column, ++record) {
      const std::string& line = lines[static_cast<std::size_t>(record)];
      SCOPED_TRACE("record " + std::to_string(record) + ": " + line);
      auto f = fields(line);
      ASSERT_EQ(f.size(), 4u);
      int i = 0, j = 0, d = 0;
      ASSERT_TRUE(integer(f[0], i) && integer(f[1], j) && integer(f[2], d));
      ASSERT_TRUE(i >= 1 && i <= n && j >= 1 && j <= n) << "index outside 1.." << n;
      EXPECT_EQ(i, row);
      EXPECT_EQ(j, column);
      EXPECT_EQ(d, record) << "the packed position of the lower triangle in row order";
      ASSERT_TRUE(std::regex_match(f[3], real)) << f[3];
      double v = 0;
      auto [end, ec] = fast_float::from_chars(f[3].data(), f[3].data() + f[3].size(), v);
      ASSERT_TRUE(ec == std::errc{} && end == f[3].data() + f[3].size());
      // Numerator and denominator fit in 53 bits, so IEEE division gives the correctly rounded value.
      const unimat::Rational& entry = exact(i, j);
      const unimat::Int limit = unimat::Int{1} << 53;
      ASSERT_TRUE(entry.num() < limit && -entry.num() < limit && entry.den() < limit);
      EXPECT_EQ(v, static_cast<double>(entry.num()) / static_cast<double>(entry.den()));
    }
}

INSTANTIATE_TEST_SUITE_P(All, UnimatDataFiles, ::testing::ValuesIn(files),
                         [](const auto& info) { return std::string(info.param.name).substr(0, 6); });

}  // namespace
