import { useEffect, useId, useRef, useState } from 'preact/hooks';
import { getSettings, setGateway, SETTINGS_NEED_THE_APP } from '../bridge/commands';
import type { SettingsAnswer, SettingsReport } from '../bridge/types';
import { checkGateway } from './gateway';

const smallButton =
  'shrink-0 rounded-full border border-border px-3 py-1 text-[0.7rem] text-muted transition-colors hover:bg-surface-2 disabled:opacity-50';

/** What the field holds and whether it can change. */
type Loaded = { state: 'loading' } | { state: 'no-app' } | { state: 'ready'; report: SettingsReport };

/**
 * The Gateway setting: one address field with Save and Clear. A refused
 * address is explained beside the field (after Save, or on leaving the
 * field) and stays as typed; while VORN_GATEWAY_URL wins, the field shows
 * the variable's value, read-only.
 */
export function GatewaySetting() {
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const fieldId = useId();
  const errorId = useId();

  useEffect(() => {
    let current = true;
    getSettings().then(
      (report) => {
        if (!current) return;
        if (report === null) {
          setLoaded({ state: 'no-app' });
          return;
        }
        setLoaded({ state: 'ready', report });
        setText(report.gateway);
      },
      () => current && setLoaded({ state: 'no-app' }),
    );
    return () => {
      current = false;
    };
  }, []);

  const report = loaded.state === 'ready' ? loaded.report : null;
  const overridden = report?.environmentGateway ?? null;
  const editable = report !== null && overridden === null;

  const apply = async (value: string) => {
    setBusy(true);
    const answer: SettingsAnswer = await setGateway(value);
    setBusy(false);
    if (!answer.ok) {
      setError(answer.error);
      return;
    }
    setError(null);
    setLoaded({ state: 'ready', report: answer.settings });
    setText(answer.settings.gateway);
    setNotice(
      answer.settings.gateway === ''
        ? 'Cleared: no gateway is used.'
        : `Saved: realms the registry does not know open through ${answer.settings.gateway}`,
    );
  };

  const save = () => {
    const checked = checkGateway(text);
    if (!checked.ok) {
      setError(checked.error);
      setNotice(null);
      field.current?.focus();
      return;
    }
    void apply(checked.value);
  };

  // Once a refusal shows, it follows the typing, and goes as soon as the address is right.
  const edit = (value: string) => {
    setText(value);
    setNotice(null);
    if (error !== null) {
      const checked = checkGateway(value);
      setError(checked.ok ? null : checked.error);
    }
  };

  const leave = () => {
    const checked = checkGateway(text);
    if (!checked.ok) setError(checked.error);
  };

  return (
    <>
      <p>
        Realms that neither your names nor the registry know are reached through a gateway: an https address, or http on this computer.
        Empty means no gateway.
      </p>
      {loaded.state === 'no-app' && (
        <p class="mt-3 text-[0.75rem]" data-gateway-no-app>
          {SETTINGS_NEED_THE_APP}
        </p>
      )}
      {overridden !== null && (
        <p class="mt-3 rounded-md bg-surface-2 px-3 py-2 text-[0.75rem]" data-gateway-override>
          <span class="mono text-foreground">VORN_GATEWAY_URL</span> is set, so NOLT uses it instead of this setting
          {report?.gateway ? (
            <>
              {' '}
              (saved: <span class="mono">{report.gateway}</span>)
            </>
          ) : null}
          .
        </p>
      )}
      {report?.problem ? (
        <p role="alert" class="mt-3 rounded-md bg-danger/10 px-3 py-2 text-[0.75rem] text-danger" data-gateway-problem>
          {report.problem}
        </p>
      ) : null}
      <form
        class="mt-4 flex flex-wrap items-center gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          if (editable && !busy) save();
        }}
      >
        <label class="text-[0.75rem]" for={fieldId}>
          Gateway
        </label>
        <input
          ref={field}
          id={fieldId}
          type="text"
          inputMode="url"
          value={overridden ?? text}
          readOnly={!editable}
          disabled={loaded.state !== 'ready'}
          placeholder="https://gateway.example/"
          spellcheck={false}
          autocapitalize="off"
          autocomplete="off"
          aria-invalid={error !== null}
          aria-describedby={error !== null ? errorId : undefined}
          data-gateway-field
          class="mono min-w-[12rem] flex-1 rounded-md border border-border bg-background px-2 py-1 text-[0.8rem] text-foreground outline-none focus:border-foreground/30 read-only:text-muted aria-[invalid=true]:border-danger"
          onInput={(e) => edit((e.currentTarget as HTMLInputElement).value)}
          onBlur={() => editable && leave()}
        />
        <button type="submit" class={smallButton} aria-label="Save gateway" disabled={!editable || busy}>
          Save
        </button>
        <button
          type="button"
          class={smallButton}
          aria-label="Clear gateway"
          disabled={!editable || busy || report?.gateway === ''}
          onClick={() => void apply('')}
        >
          Clear
        </button>
      </form>
      {error !== null && (
        <p id={errorId} role="alert" class="mt-2 text-[0.75rem] text-danger" data-gateway-error>
          {error}
        </p>
      )}
      {notice !== null && (
        <p role="status" class="mono mt-2 break-all text-[0.7rem] text-dim" data-gateway-saved>
          {notice}
        </p>
      )}
    </>
  );
}
