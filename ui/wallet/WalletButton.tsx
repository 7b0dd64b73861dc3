import { useRef } from 'preact/hooks';
import { useDismiss } from '../hooks/useDismiss';
import { WalletPanel } from './WalletPanel';
import { WalletPill } from './WalletPill';
import { usePanel } from './usePanel';

/** The header's balance pill; it opens the light-wallet panel anchored under it. */
export function WalletButton() {
  const panel = usePanel();
  const anchor = useRef<HTMLDivElement>(null);
  const { open } = panel.state;
  useDismiss(open, anchor, { onOutside: panel.dismissOutside, onEscape: panel.close });

  const label = panel.balanceLabel === '—' ? '0' : panel.balanceLabel;
  return (
    <div ref={anchor} data-no-drag class="titlebar-no-drag legible relative">
      <WalletPill label={label} open={open} onClick={panel.toggle} />
      {open && <WalletPanel panel={panel} />}
    </div>
  );
}
