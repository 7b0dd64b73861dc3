import { useEffect, useRef, useState } from 'preact/hooks';
import { listNameEntries, navigate, setName } from '../bridge/commands';
import type { NameEntry } from '../bridge/types';
import { trapTab } from '../hooks/focusTrap';
import { useDismiss } from '../hooks/useDismiss';
import { useKeyedState } from '../hooks/useKeyedState';
import { useOverlay } from '../content/overlay';
import { TagIcon } from '../theme/icons';
import type { TabState } from '../state/tabState';
import { labelRefusal, opensNow, overwriteNotice, overwriteOf, realmToName, storedLabel, winnerAfterSave } from './naming';
import type { RealmName } from './naming';

// Asking `navigate` for every letter of the label would be wasteful.
const OUTCOME_DELAY_MS = 250;

type Phase = { step: 'editing'; error: string | null } | { step: 'saving' } | { step: 'saved'; label: string; verdict: string };

function NameRealmPanel({ realm, onClose }: { realm: RealmName; onClose: () => void }) {
  const [label, setLabel] = useState(realm.label);
  const [phase, setPhase] = useState<Phase>({ step: 'editing', error: null });
  const [outcome, setOutcome] = useState<string | null>(null);
  // The names already saved, to say what a label points to before replacing it.
  const [names, setNames] = useState<NameEntry[]>([]);
  const field = useRef<HTMLInputElement>(null);
  const done = useRef<HTMLButtonElement>(null);
  const asked = useRef(0);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
    let current = true;
    listNameEntries().then(
      (list) => current && setNames(list),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);

  // Saved: the focus goes on to the one control left, "Done".
  useEffect(() => {
    if (phase.step === 'saved') done.current?.focus();
  }, [phase.step]);

  const refusal = labelRefusal(label);
  const overwrite = overwriteOf(label, realm.origin, names);
  const canSave = phase.step === 'editing' && storedLabel(label).length > 0 && refusal === null && overwrite.kind !== 'same';

  // What the label opens as things stand, straight from the backend; a label
  // that can never open a name has nothing to ask about.
  useEffect(() => {
    const wanted = label.trim();
    const ticket = ++asked.current;
    setOutcome(null);
    if (wanted.length === 0 || refusal !== null) return;
    const timer = setTimeout(() => {
      navigate(wanted)
        .then((result) => ticket === asked.current && setOutcome(opensNow(wanted, result.hit)))
        .catch(() => undefined);
    }, OUTCOME_DELAY_MS);
    return () => clearTimeout(timer);
  }, [label]);

  const save = async () => {
    const wanted = label.trim();
    setPhase({ step: 'saving' });
    const answer = await setName(label, realm.origin);
    if (!answer.ok) {
      setPhase({ step: 'editing', error: answer.error });
      return;
    }
    setNames(answer.names);
    asked.current++;
    let verdict = '';
    try {
      verdict = winnerAfterSave(wanted, (await navigate(wanted)).hit);
    } catch {
      // the name is saved; only the comparison is missing
    }
    setPhase({ step: 'saved', label: wanted, verdict });
  };

  const notice = refusal ?? overwriteNotice(label, overwrite);
  return (
    <div
      role="dialog"
      data-overlay
      aria-modal="true"
      aria-labelledby="name-realm-title"
      data-no-drag
      class="titlebar-no-drag chrome-solid absolute right-0 top-full z-50 mt-2 w-[min(24rem,calc(100vw-1.5rem))] rounded-xl border border-border p-4 text-foreground shadow-2xl shadow-black/60 backdrop-blur-xl"
      onKeyDown={(e) => trapTab(e, e.currentTarget as HTMLElement)}
    >
      <h2 id="name-realm-title" class="mono text-[0.65rem] uppercase tracking-[0.2em] text-muted">
        Name this realm
      </h2>
      {phase.step === 'saved' ? (
        <div data-no-drag class="titlebar-no-drag mt-3 text-sm">
          <p role="status" data-name-saved class="break-words">
            Saved <span class="mono">{phase.label}</span> → <span class="mono break-all">{realm.origin}</span>.
          </p>
          {phase.verdict && (
            <p class="mt-2 text-muted" data-name-verdict>
              {phase.verdict}
            </p>
          )}
          <div class="mt-4 flex justify-end">
            <button ref={done} type="button" class="rounded-full border border-border px-4 py-1.5 hover:bg-surface-2" onClick={onClose}>
              Done
            </button>
          </div>
        </div>
      ) : (
        <form
          data-no-drag
          class="titlebar-no-drag mt-3 text-sm"
          onSubmit={(e) => {
            e.preventDefault();
            if (canSave) void save();
          }}
        >
          <label class="block text-muted" for="name-realm-label">
            Label
          </label>
          <input
            id="name-realm-label"
            ref={field}
            type="text"
            value={label}
            spellcheck={false}
            autocapitalize="off"
            autocomplete="off"
            aria-invalid={refusal !== null}
            aria-describedby="name-realm-notice"
            class="mono mt-1 w-full rounded-lg border border-border bg-surface px-3 py-1.5 text-foreground outline-none focus:border-foreground/30"
            onInput={(e) => setLabel((e.currentTarget as HTMLInputElement).value)}
          />
          <p class="mt-2 text-[0.75rem] text-muted">
            Points to <span class="mono break-all text-muted">{realm.origin}</span>
          </p>
          <p
            id="name-realm-notice"
            class={`mt-2 min-h-[1.25rem] break-words text-[0.75rem] ${refusal !== null ? 'text-danger' : 'text-muted'}`}
            aria-live="polite"
            data-name-notice={refusal !== null ? 'refused' : overwrite.kind}
          >
            {notice}
          </p>
          <p class="mt-1 min-h-[1.25rem] break-words text-[0.75rem] text-muted" aria-live="polite" data-name-outcome>
            {outcome}
          </p>
          {phase.step === 'editing' && phase.error !== null && (
            <p role="alert" class="mt-2 rounded-md bg-danger/10 px-3 py-2 text-[0.75rem] text-danger">
              {phase.error}
            </p>
          )}
          <div class="mt-4 flex justify-end gap-2">
            <button type="button" class="rounded-full border border-border px-4 py-1.5 text-muted hover:bg-surface-2" onClick={onClose}>
              Cancel
            </button>
            <button
              type="submit"
              disabled={!canSave}
              class="rounded-full border border-foreground bg-foreground px-4 py-1.5 text-background disabled:opacity-50"
            >
              {overwrite.kind === 'replace' ? 'Replace' : 'Save'}
            </button>
          </div>
        </form>
      )}
    </div>
  );
}

const NAME_THIS_REALM = 'Name this realm…';

/** "Name this realm…" beside the address field, while the active tab shows a realm. */
export function NameRealm({ tab }: { tab: Pick<TabState, 'hit' | 'displayUrl'> }) {
  const realm = realmToName(tab);
  // Another realm, or none: a dialog about the old one has nothing left to name.
  const [open, setOpen] = useKeyedState(realm === null ? '' : `${realm.label}\n${realm.origin}`, () => false);
  const anchor = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);

  useOverlay(open);
  useDismiss(open, anchor, {
    onOutside: () => setOpen(false),
    onEscape: () => {
      setOpen(false);
      button.current?.focus();
    },
  });

  if (realm === null) return null;
  return (
    <div ref={anchor} data-no-drag class="titlebar-no-drag relative shrink-0">
      <button
        ref={button}
        type="button"
        data-no-drag
        aria-expanded={open}
        aria-haspopup="dialog"
        aria-label={NAME_THIS_REALM}
        title={NAME_THIS_REALM}
        class="titlebar-no-drag flex h-8 items-center justify-center rounded-full border border-border bg-surface px-3 text-[0.7rem] text-foreground/70 transition-colors hover:bg-surface-2 hover:text-foreground max-[959px]:w-8 max-[959px]:px-0"
        onClick={() => setOpen(!open)}
      >
        {/* Below 960 px the address field needs the room: a tag stands for the words. */}
        <span class="max-[959px]:hidden">{NAME_THIS_REALM}</span>
        <span class="hidden max-[959px]:contents">
          <TagIcon />
        </span>
      </button>
      {open && (
        <NameRealmPanel
          realm={realm}
          onClose={() => {
            setOpen(false);
            button.current?.focus();
          }}
        />
      )}
    </div>
  );
}
