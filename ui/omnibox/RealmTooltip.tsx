import type { RealmMatch } from './realm';

export function RealmTooltip({ match }: { match: RealmMatch }) {
  return (
    <div
      role="status"
      id="realm-tooltip"
      data-overlay
      class="pointer-events-none ml-3 w-max max-w-[min(360px,80vw)] rounded-xl border border-status-ok/30 chrome-solid px-3 py-2 shadow-lg backdrop-blur-[8px]"
    >
      <p class="mono text-[0.7rem] text-status-ok">{match.term} realm found!</p>
      <p class="mt-0.5 text-[0.75rem] text-muted">what is your prompt?</p>
      {match.record.description ? <p class="mt-0.5 text-[0.65rem] text-dim">{match.record.description}</p> : null}
    </div>
  );
}
