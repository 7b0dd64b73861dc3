import type { ContentPhase } from '../content/history';
import { Caption, CenteredPage } from './elements';

export type ContentFault = Extract<ContentPhase, 'stopped' | 'unreachable' | 'unresponsive'>;

// What the tab says for each way its content can fail, and what it offers.
const TEXTS: Record<ContentFault, { title: string; text: string }> = {
  stopped: {
    title: 'This realm stopped.',
    text: 'Its page ended before it was done. The rest of NOLT keeps working; Reload opens the page again.',
  },
  unreachable: {
    title: 'This realm cannot be reached.',
    text: 'The page could not be loaded from the gateway.',
  },
  unresponsive: {
    title: 'This realm is not responding.',
    text: 'Its page is busy and does not answer. Stop it, or wait for it to finish.',
  },
};

export function isContentFault(phase: ContentPhase | undefined): phase is ContentFault {
  return phase === 'stopped' || phase === 'unreachable' || phase === 'unresponsive';
}

/** The page a tab shows instead of its realm's content when that content failed. */
export function ContentFaultPage({
  fault,
  label,
  message,
  onReload,
  onStop,
  onWait,
}: {
  fault: ContentFault;
  label: string;
  message: string;
  onReload: () => void;
  onStop: () => void;
  onWait: () => void;
}) {
  const { title, text } = TEXTS[fault];
  return (
    <CenteredPage
      page={`content-${fault}`}
      class="max-w-[30rem]"
      backdrop={<div aria-hidden="true" class="lattice absolute inset-0 opacity-60" />}
    >
      <Caption>vorn://{label}.vorn</Caption>
      <h1 class="mt-4 text-3xl font-thin tracking-wide text-foreground">{title}</h1>
      <p class="mt-4 leading-relaxed text-fg-55">{text}</p>
      {fault === 'unreachable' && message.length > 0 && (
        <p class="mono mt-3 break-words text-[0.75rem] text-muted" data-content-message>
          {message}
        </p>
      )}
      <div class="mt-8 flex flex-wrap justify-center gap-3">
        {fault === 'unresponsive' ? (
          <>
            <button type="button" class="btn btn-primary" onClick={onStop}>
              Stop
            </button>
            <button type="button" class="btn" onClick={onWait}>
              Wait
            </button>
          </>
        ) : (
          <button type="button" class="btn btn-primary" onClick={onReload}>
            Reload
          </button>
        )}
      </div>
    </CenteredPage>
  );
}
