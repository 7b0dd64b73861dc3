/**
 * The header's balance pill. The wallet's own code arrives after the first
 * paint; until then the header shows this same pill with the balance "0",
 * which is also what the loaded button shows before it has read the file.
 */
export function WalletPill({ label, open, onClick }: { label: string; open: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      data-no-drag
      class="titlebar-no-drag mono inline-flex h-8 items-center gap-2 rounded-full border border-foreground/25 bg-surface px-3 text-[0.7rem] tabular-nums text-foreground transition-colors hover:border-foreground/50 hover:bg-surface-2"
      title="VORN light wallet — send & receive"
      aria-label="VORN light wallet balance"
      aria-expanded={open}
      aria-haspopup="dialog"
      onClick={onClick}
    >
      <span data-no-drag class="titlebar-no-drag text-[0.55rem] font-semibold uppercase tracking-[0.14em] text-dim">
        VORN
      </span>
      <span data-no-drag class="titlebar-no-drag min-w-[2.25rem] text-right font-semibold">
        {label}
      </span>
    </button>
  );
}
