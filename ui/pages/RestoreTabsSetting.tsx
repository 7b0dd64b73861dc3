import { useEffect, useState } from 'preact/hooks';
import { getSettings } from '../bridge/commands';
import { setRestoreTabs } from '../bridge/session';

/** The check box that says whether the tabs come back at start-up; shown only inside the NOLT window. */
export function RestoreTabsSetting() {
  const [checked, setChecked] = useState<boolean | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    getSettings().then(
      (report) => current && setChecked(report?.restoreTabs ?? null),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);

  const change = async (restore: boolean) => {
    setChecked(restore);
    const answer = await setRestoreTabs(restore);
    if (answer.ok) {
      setError(null);
      setChecked(answer.settings.restoreTabs);
    } else {
      setError(answer.error);
      setChecked(!restore);
    }
  };

  if (checked === null) return null;
  return (
    <div class="mt-4">
      <label class="flex items-center gap-2 text-[0.75rem]">
        <input type="checkbox" checked={checked} data-restore-tabs onChange={(e) => void change(e.currentTarget.checked)} />
        Restore tabs at start-up
      </label>
      {error !== null && (
        <p role="alert" class="mt-2 text-[0.75rem] text-danger">
          {error}
        </p>
      )}
    </div>
  );
}
