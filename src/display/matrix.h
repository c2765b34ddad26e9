// The small dense matrix of the display-profile builder: the 3x3 and 3x1
// arithmetic of white point, primaries and black level, in double
// precision. Elements are held row-major in one block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesso {

class ExtMatrix {
 public:
  // rows x cols, every element 0.0. A negative dimension raises
  // TessoErrorFailed (an ExtFailure, display/ext.h).
  ExtMatrix(int16_t rows, int16_t cols);
  // A 3x3 matrix from nine values, row-major.
  explicit ExtMatrix(const std::array<double, 9>& rowMajor);

  // The n x n identity.
  static ExtMatrix Identity(int16_t n);
  // The n x n matrix with the n values on its diagonal, 0.0 elsewhere.
  static ExtMatrix Diagonal(const std::vector<double>& values);
  // The column vector (a, b, c).
  static ExtMatrix Column(double a, double b, double c);

  int16_t Rows() const { return m_rows; }
  int16_t Cols() const { return m_cols; }

  // Element (r, c), both counted from 0; an index outside the matrix raises
  // TessoErrorFailed.
  double At(int r, int c) const { return m_elements[Offset(r, c)]; }
  void Set(int r, int c, double value) { m_elements[Offset(r, c)] = value; }

  // this x other: each element the products of row and column entries
  // summed in index order from 0.0. Columns of this not matching the rows
  // of other raise TessoErrorFailed.
  ExtMatrix operator*(const ExtMatrix& other) const;

  // The inverse by Gauss-Jordan elimination with partial pivoting. A matrix
  // that is not square, or whose pivot column holds only zeros at or below
  // the diagonal (a singular matrix), yields itself unchanged.
  ExtMatrix Inverse() const;

  // This matrix multiplied by target / (the largest row sum, at least 0.0),
  // so that its largest row sum becomes target. A matrix whose row sums are
  // all at most 0.0 comes out non-finite.
  ExtMatrix ScaledToRowSum(double target) const;

  // The nine elements of a 3x3 matrix, row-major; another shape raises
  // TessoErrorFailed.
  std::array<double, 9> ToRowMajor() const;

 private:
  size_t Offset(int r, int c) const;

  int16_t m_rows;
  int16_t m_cols;
  std::vector<double> m_elements;  // row-major
};

}  // namespace tesso
