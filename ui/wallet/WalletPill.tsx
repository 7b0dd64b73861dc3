/**
 * The header's balance pill. The wallet's own code arrives after the first
 * paint; until then the header shows this same pill with the balance "0",
 * which is also what the loaded button shows before it has read the file.
 * Its name starts with what it shows ("VORN 12.50"), then says what that is.
 */
export function pillName(figure: string, problem: string | null): string {
  return `VORN ${figure} light wallet balance${problem ? `: ${problem}` : ''}`;
}

export function WalletPill({
  label,
  problem = null,
  open,
  onClick,
}: {
  label: string;
  problem?: string | null;
  open: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      data-no-drag
      data-wallet-pill
      class="titlebar-no-drag mono inline-flex h-8 items-center gap-2 rounded-full border border-foreground/25 bg-surface px-3 text-[0.7rem] tabular-nums text-foreground transition-colors hover:border-foreground/50 hover:bg-surface-2"
      title={problem ? `VORN light wallet — ${problem}` : 'VORN light wallet — send & receive'}
      aria-label={pillName(label, problem)}
      aria-expanded={open}
      aria-haspopup="dialog"
      onClick={onClick}
    >
      <span data-no-drag class="titlebar-no-drag text-[0.55rem] font-semibold uppercase tracking-[0.14em] text-dim">
        VORN
      </span>{' '}
      <span data-no-drag class="titlebar-no-drag min-w-[2.25rem] text-right font-semibold">
        {label}
      </span>
    </button>
  );
}
