import { describe, expect, it } from 'vitest';
import { formatAmount } from './format';

describe('formatAmount', () => {
  it.each<[number, string]>([
    [Number.NaN, '0'],
    [Number.POSITIVE_INFINITY, '0'],
    [Number.NEGATIVE_INFINITY, '0'],
    [0, '0.0000'],
    [-0, '0.0000'],
    [-5, '-5.0000'],
    [-12345, '-12345.0000'],
    [0.00004, '0.0000'],
    [0.5, '0.5000'],
    [0.99999, '1.0000'],
    [1, '1.00'],
    [12.5, '12.50'],
    [99.999, '100.00'],
    [100, '100.0'],
    [1234.56, '1234.6'],
    [9999, '9999.0'],
    [9999.96, '10000.0'],
    [10000, '10.0k'],
    [12345, '12.3k'],
    [999900, '999.9k'],
    [999999, '1000.0k'],
    [1000000, '1.00M'],
    [1234567, '1.23M'],
    [2562.5, '2562.5'],
    // toFixed works on the exact binary value: 1.005 is stored just below it.
    [1.005, '1.00'],
    [1.125, '1.13'],
    [1e21, '1000000000000000.00M'],
  ])('%d gives %s', (x, text) => {
    expect(formatAmount(x)).toBe(text);
  });
});
