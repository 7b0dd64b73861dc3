import { useEffect, useId, useState } from 'preact/hooks';
import { getSettings, setLiveRealmTabs } from '../bridge/commands';
import { checkLiveTabs, liveTabs, MAX_LIVE_TABS, MIN_LIVE_TABS } from '../content/liveLimit';

const smallButton =
  'shrink-0 rounded-full border border-border px-3 py-1 text-[0.7rem] text-muted transition-colors hover:bg-surface-2 disabled:opacity-50';

/**
 * The Live realm tabs setting: how many realm content tabs keep their page
 * alive. A refused number is explained beside the field and stays as typed;
 * a saved one applies to the open tabs at once.
 */
export function LiveTabsSetting() {
  const [text, setText] = useState('');
  const [ready, setReady] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const fieldId = useId();
  const errorId = useId();

  useEffect(() => {
    let current = true;
    getSettings().then(
      (report) => {
        if (!current || report === null) return;
        setText(String(report.liveRealmTabs));
        setReady(true);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);

  const save = async () => {
    const checked = checkLiveTabs(text);
    if (!checked.ok) {
      setError(checked.error);
      setNotice(null);
      return;
    }
    setBusy(true);
    const answer = await setLiveRealmTabs(String(checked.value));
    setBusy(false);
    if (!answer.ok) {
      setError(answer.error);
      return;
    }
    setError(null);
    liveTabs.set(answer.settings.liveRealmTabs);
    setText(String(answer.settings.liveRealmTabs));
    const count = answer.settings.liveRealmTabs;
    setNotice(count === 1 ? 'Saved: only the realm tab in use keeps its page alive.' : `Saved: ${count} realm tabs keep their page alive.`);
  };

  return (
    <>
      <p>
        Each realm tab that keeps its page alive uses memory of its own. Beyond this number, the tabs used longest ago let their page go and
        load it again, where you left it, when you return.
      </p>
      <form
        noValidate
        class="mt-4 flex flex-wrap items-center gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          if (ready && !busy) void save();
        }}
      >
        <label class="text-[0.75rem]" for={fieldId}>
          Live realm tabs
        </label>
        <input
          id={fieldId}
          type="number"
          min={MIN_LIVE_TABS}
          max={MAX_LIVE_TABS}
          step={1}
          value={text}
          disabled={!ready}
          aria-invalid={error !== null}
          aria-describedby={error !== null ? errorId : undefined}
          data-live-tabs-field
          class="mono w-20 rounded-md border border-border bg-background px-2 py-1 text-[0.8rem] text-foreground outline-none focus:border-foreground/30 aria-[invalid=true]:border-danger"
          onInput={(e) => {
            setText((e.currentTarget as HTMLInputElement).value);
            setNotice(null);
          }}
        />
        <button type="submit" class={smallButton} aria-label="Save live realm tabs" disabled={!ready || busy}>
          Save
        </button>
      </form>
      {error !== null && (
        <p id={errorId} role="alert" class="mt-2 text-[0.75rem] text-danger" data-live-tabs-error>
          {error}
        </p>
      )}
      {notice !== null && (
        <p role="status" class="mt-2 text-[0.7rem] text-dim" data-live-tabs-saved>
          {notice}
        </p>
      )}
    </>
  );
}
