import { currentContent } from '../content/history';
import { splitDisplay } from '../content/target';
import { NameRealm } from '../omnibox/NameRealm';
import { Omnibox } from '../omnibox/Omnibox';
import { ThemeToggle } from '../theme/ThemeToggle';
import { LazyWalletButton } from '../wallet/LazyWalletButton';
import { ChromeButton } from './ChromeButton';
import { SiteInfo } from './SiteInfo';
import { BackIcon, ForwardIcon, HomeIcon, ReloadIcon, StopIcon } from '../theme/icons';
import { LoadBar } from './LoadBar';
import { zoomText } from '../content/zoom';
import type { TabState } from '../state/tabState';
import { DRAG_HANDLE } from './windowDrag';

export interface NavBarProps {
  tab: TabState;
  onBack: () => void;
  onForward: () => void;
  /** Reload; `bypass` (Shift held) fetches past the cache. */
  onReload: (bypass: boolean) => void;
  /** Stops the tab's load. */
  onStop: () => void;
  onHome: () => void;
  onNavigate: (input: string) => void;
  /** The zoom of the tab's content in per cent, or null when it shows no content. */
  zoom: number | null;
  onResetZoom: () => void;
  /** A new value focuses the address field (see Omnibox). */
  addressFocus: number;
}

export function NavBar({ tab, onBack, onForward, onReload, onStop, onHome, onNavigate, zoom, onResetZoom, addressFocus }: NavBarProps) {
  // A content page: the field holds the realm's address, the rest of its path follows as a breadcrumb.
  const content = currentContent(tab);
  const { address, breadcrumb } = content !== null ? splitDisplay(tab.displayUrl) : { address: tab.displayUrl, breadcrumb: '' };
  const zoomLabel = zoom === null ? null : zoomText(zoom);
  return (
    <header
      {...DRAG_HANDLE}
      class="titlebar-drag relative z-20 flex h-[var(--chrome-h)] shrink-0 items-center gap-2 border-b border-border bg-chrome px-3 backdrop-blur-[8px]"
    >
      <nav class="flex shrink-0 items-center" aria-label="History">
        <ChromeButton label="Back" disabled={tab.historyIndex <= 0} onClick={onBack}>
          <BackIcon />
        </ChromeButton>
        <ChromeButton label="Forward" disabled={tab.historyIndex >= tab.history.length - 1} onClick={onForward}>
          <ForwardIcon />
        </ChromeButton>
        {/* While the tab loads, Reload becomes Stop. */}
        {tab.loading ? (
          <ChromeButton label="Stop loading" onClick={onStop}>
            <StopIcon />
          </ChromeButton>
        ) : (
          <ChromeButton label="Reload" onClick={(e) => onReload(e.shiftKey)}>
            <ReloadIcon />
          </ChromeButton>
        )}
        <ChromeButton label="Home" onClick={onHome}>
          <HomeIcon />
        </ChromeButton>
      </nav>
      <Omnibox
        displayUrl={address}
        breadcrumb={breadcrumb}
        loading={tab.loading}
        onNavigate={onNavigate}
        zoom={zoomLabel === null ? null : { text: zoomLabel, onReset: onResetZoom }}
        focusRequest={addressFocus}
        tabId={tab.id}
      />
      {content !== null && <SiteInfo entry={content} />}
      <NameRealm tab={tab} />
      <div data-no-drag class="titlebar-no-drag flex shrink-0 items-center gap-[6px]">
        <LazyWalletButton />
        <ThemeToggle />
        <span class="legible mono hidden text-[0.6rem] uppercase tracking-[0.2em] text-dim sm:inline">NOLT</span>
      </div>
      <LoadBar tab={tab.id} loading={tab.loading} progress={tab.content?.progress ?? null} />
    </header>
  );
}
