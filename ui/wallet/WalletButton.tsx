import { useRef } from 'preact/hooks';
import { useDismiss } from '../hooks/useDismiss';
import { useOverlay } from '../content/overlay';
import { WalletPanel } from './WalletPanel';
import { WalletPill } from './WalletPill';
import { pillFigure, pillProblem } from './panelState';
import { usePanel } from './usePanel';

/** The header's balance pill; it opens the light-wallet panel anchored under it. */
export function WalletButton() {
  const panel = usePanel();
  const anchor = useRef<HTMLDivElement>(null);
  const { open } = panel.state;
  useOverlay(open);
  useDismiss(open, anchor, { onOutside: panel.dismissOutside, onEscape: panel.close });

  return (
    <div ref={anchor} data-no-drag class="titlebar-no-drag legible relative">
      <WalletPill label={pillFigure(panel.state)} problem={pillProblem(panel.state)} open={open} onClick={panel.toggle} />
      {open && <WalletPanel panel={panel} />}
    </div>
  );
}
