import { useEffect, useRef } from 'preact/hooks';
import { WalletPanel } from './WalletPanel';
import { WalletPill } from './WalletPill';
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
      <WalletPill label={label} open={open} onClick={panel.toggle} />
      {open && <WalletPanel panel={panel} />}
    </div>
  );
}
