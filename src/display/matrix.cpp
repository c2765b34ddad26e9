/*
 * Dense matrix arithmetic on doubles kept row by row in one vector, for the display-profile colour
 * calculations. Operations leave their operands alone and return new matrices. Bad dimensions or
 * indexes raise ExtFailure with TessoErrorFailed, but Inverse hands back the original matrix when
 * it finds no inverse, so its callers get no error.
 */
#include "display/matrix.h"

#include <cmath>
#include <utility>

#include "display/ext.h"

namespace tesso {

ExtMatrix::ExtMatrix(int16_t rows, int16_t cols) : m_rows(rows), m_cols(cols) {
  // Checked before the casts below, where a negative count would wrap to a huge size_t.
  if (rows < 0 || cols < 0) throw ExtFailure{TessoErrorFailed};
  // Identity and Diagonal rely on these zeros and set only the diagonal.
  m_elements.assign(size_t(rows) * size_t(cols), 0.0);
}

ExtMatrix::ExtMatrix(const std::array<double, 9>& rowMajor)
    : m_rows(3), m_cols(3), m_elements(rowMajor.begin(), rowMajor.end()) {}

ExtMatrix ExtMatrix::Identity(int16_t n) {
  ExtMatrix identity(n, n);
  for (int i = 0; i < n; ++i) identity.Set(i, i, 1.0);
  return identity;
}

ExtMatrix ExtMatrix::Diagonal(const std::vector<double>& values) {
  // Must precede the narrowing: 40000 values would otherwise become -25536 as an int16_t.
  if (values.size() > size_t(INT16_MAX)) throw ExtFailure{TessoErrorFailed};
  const int16_t n = int16_t(values.size());
  ExtMatrix diagonal(n, n);
  for (int i = 0; i < n; ++i) diagonal.Set(i, i, values[size_t(i)]);
  return diagonal;
}

ExtMatrix ExtMatrix::Column(double a, double b, double c) {
  ExtMatrix column(3, 1);
  column.Set(0, 0, a);
  column.Set(1, 0, b);
  column.Set(2, 0, c);
  return column;
}

size_t ExtMatrix::Offset(int r, int c) const {
  // Both indexes are checked because a column overrun can still land inside the vector: in a 3x3
  // matrix (0, 3) would give 3, the element at (1, 0).
  if (r < 0 || r >= m_rows || c < 0 || c >= m_cols) throw ExtFailure{TessoErrorFailed};
  return size_t(r) * size_t(m_cols) + size_t(c);
}

ExtMatrix ExtMatrix::operator*(const ExtMatrix& other) const {
  if (m_cols != other.m_rows) throw ExtFailure{TessoErrorFailed};
  ExtMatrix product(m_rows, other.m_cols);
  for (int i = 0; i < m_rows; ++i)
    for (int j = 0; j < other.m_cols; ++j) {
      double sum = 0.0;
      for (int k = 0; k < m_cols; ++k) sum += At(i, k) * other.At(k, j);
      product.Set(i, j, sum);
    }
  return product;
}

ExtMatrix ExtMatrix::Inverse() const {
  if (m_rows != m_cols) return *this;
  const int n = m_rows;
  ExtMatrix work(*this);
  // Gauss-Jordan elimination: each row operation is applied to both work and result, so once work
  // has become the identity, result holds the inverse. For rows (0, 2) and (4, 0), the swap and
  // the divisions by 4 and 2 give (0, 0.25) and (0.5, 0).
  ExtMatrix result = Identity(m_rows);
  for (int c = 0; c < n; ++c) {
    // Partial pivoting: the first row at or below c with the largest
    // magnitude in column c.
    int pivotRow = c;
    double largest = std::fabs(work.At(c, c));
    for (int r = c + 1; r < n; ++r) {
      const double magnitude = std::fabs(work.At(r, c));
      if (magnitude > largest) {
        largest = magnitude;
        pivotRow = r;
      }
    }
    // No usable pivot means the matrix is singular. The test is for exact zero, so a nearly
    // singular matrix is still inverted.
    if (largest == 0.0) return *this;
    if (pivotRow != c)
      for (int j = 0; j < n; ++j) {
        std::swap(work.m_elements[work.Offset(c, j)], work.m_elements[work.Offset(pivotRow, j)]);
        std::swap(result.m_elements[result.Offset(c, j)], result.m_elements[result.Offset(pivotRow, j)]);
      }
    // Taken before the loop, which overwrites the pivot itself with 1.
    const double reciprocal = 1.0 / work.At(c, c);
    for (int j = 0; j < n; ++j) {
      work.Set(c, j, work.At(c, j) * reciprocal);
      result.Set(c, j, result.At(c, j) * reciprocal);
    }
    for (int i = 0; i < n; ++i) {
      if (i == c) continue;
      // Saved first because the loop's updates clear this very element.
      const double factor = work.At(i, c);
      for (int j = 0; j < n; ++j) {
        work.Set(i, j, work.At(i, j) - factor * work.At(c, j));
        result.Set(i, j, result.At(i, j) - factor * result.At(c, j));
      }
    }
  }
  return result;
}

ExtMatrix ExtMatrix::ScaledToRowSum(double target) const {
  double largest = 0.0;
  for (int r = 0; r < m_rows; ++r) {
    double sum = 0.0;
    for (int c = 0; c < m_cols; ++c) sum += At(r, c);
    // Sums are signed and start against 0, so at least one row must have a positive sum. With sums
    // 2, 4 and -1 and a target of 1, the factor is 0.25 and the rows then sum to 0.5, 1 and -0.25.
    if (sum > largest) largest = sum;
  }
  const double factor = target / largest;
  ExtMatrix scaled(*this);
  for (double& element : scaled.m_elements) element *= factor;
  return scaled;
}

std::array<double, 9> ExtMatrix::ToRowMajor() const {
  // The fixed nine-element result fits only a 3x3 matrix.
  if (m_rows != 3 || m_cols != 3) throw ExtFailure{TessoErrorFailed};
  std::array<double, 9> values;
  for (size_t i = 0; i < 9; ++i) values[i] = m_elements[i];
  return values;
}

}  // namespace tesso
