/** The one number format of the wallet panel; the unit is chosen before rounding. */
export function formatAmount(x: number): string {
  if (!Number.isFinite(x)) return '0';
  if (x >= 1_000_000) return `${(x / 1_000_000).toFixed(2)}M`;
  if (x >= 10_000) return `${(x / 1_000).toFixed(1)}k`;
  if (x >= 100) return x.toFixed(1);
  if (x >= 1) return x.toFixed(2);
  return x.toFixed(4);
}
