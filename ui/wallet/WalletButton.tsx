import { useEffect, useRef } from 'preact/hooks';
import { WalletPanel } from './WalletPanel';
import { usePanel } from './usePanel';

/** The header's balance pill; it opens the light-wallet panel anchored under it. */
export function WalletButton() {
  const panel = usePanel();
  const anchor = useRef<HTMLDivElement>(null);
  const { open } = panel.state;
  const dismissOutside = useRef(panel.dismissOutside);
  const close = useRef(panel.close);
  dismissOutside.current = panel.dismissOutside;
  close.current = panel.close;

  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      if (event.target instanceof Node && anchor.current?.contains(event.target)) return;
      dismissOutside.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close.current();
    };
    document.addEventListener('pointerdown', onPress, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPress, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const label = panel.balanceLabel === '—' ? '0' : panel.balanceLabel;
  return (
    <div ref={anchor} data-no-drag class="titlebar-no-drag legible relative">
      <button
        type="button"
        data-no-drag
        class="titlebar-no-drag mono inline-flex h-8 items-center gap-2 rounded-full border border-foreground/25 bg-surface px-3 text-[0.7rem] tabular-nums text-foreground transition-colors hover:border-foreground/50 hover:bg-surface-2"
        title="VORN light wallet — send & receive"
        aria-label="VORN light wallet balance"
        aria-expanded={open}
        aria-haspopup="dialog"
        onClick={panel.toggle}
      >
        <span data-no-drag class="titlebar-no-drag text-[0.55rem] font-semibold uppercase tracking-[0.14em] text-dim">
          VORN
        </span>
        <span data-no-drag class="titlebar-no-drag min-w-[2.25rem] text-right font-semibold">
          {label}
        </span>
      </button>
      {open && <WalletPanel panel={panel} />}
    </div>
  );
}
