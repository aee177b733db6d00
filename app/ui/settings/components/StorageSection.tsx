// Storage locations: where the models and caches live, moving or resetting them, and the temporary
// export files. Every button waits while a request runs; a failure shows its message.
import { useEffect, useState } from 'react';
import { isDesktopRuntime, openFileDialog } from '../../../../pages/ground/bridge/index.ts';
import { fillTemplate, STORAGE_TEXTS, storageSizeText, type InterfaceLanguage } from '../settingsModel.ts';
import type { StorageClient, StorageLocation, StorageLocations } from '../storageClient.ts';

type Kind = 'models' | 'cache';

interface PendingMove {
  readonly path: string | null;
  readonly to: string;
  readonly size: number;
}

export function StorageSection({ client, language }: { readonly client: StorageClient; readonly language: InterfaceLanguage }) {
  const t = STORAGE_TEXTS[language];
  const [locations, setLocations] = useState<StorageLocations | null>(null);
  const [offline, setOffline] = useState(false);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState('');
  const [moveAsk, setMoveAsk] = useState<PendingMove | null>(null);
  const [oldCache, setOldCache] = useState<{ readonly path: string; readonly size: number } | null>(null);

  useEffect(() => {
    let live = true;
    client.locations().then(
      (reply) => live && setLocations(reply),
      () => live && setOffline(true),
    );
    return () => {
      live = false;
    };
  }, [client]);

  const run = async (work: () => Promise<string>): Promise<void> => {
    setBusy(true);
    setStatus(t.busy);
    try {
      setStatus(await work());
    } catch (error) {
      setStatus(error instanceof Error ? error.message : String(error));
    } finally {
      setBusy(false);
    }
  };

  const change = (kind: Kind, path: string | null, move: boolean) =>
    run(async () => {
      setMoveAsk(null);
      const reply = await client.setLocation(kind, path, move);
      setLocations(reply);
      if (kind === 'cache' && reply.previous && (reply.previousSizeBytes ?? 0) > 0) setOldCache({ path: reply.previous, size: reply.previousSizeBytes ?? 0 });
      return reply.moved ? t.moved : t.switched;
    });

  const ask = (kind: Kind, path: string | null): void => {
    const current = locations?.[kind];
    if (kind === 'models' && current && current.sizeBytes > 0) setMoveAsk({ path, to: path ?? current.default ?? '', size: current.sizeBytes });
    else void change(kind, path, false);
  };

  const choose = async (kind: Kind): Promise<void> => {
    const picked = await openFileDialog({ directory: true, defaultPath: locations?.[kind].path }).catch(() => null);
    if (typeof picked === 'string') ask(kind, picked);
  };

  if (offline)
    return (
      <section className="settings-section storage-section">
        <h3>{t.title}</h3>
        <p className="settings-note settings-note--error">{t.offline}</p>
      </section>
    );
  if (!locations) return <p className="settings-note">{t.busy}</p>;

  const row = (kind: Kind, title: string, hint: string, location: StorageLocation) => {
    const unreachable = location.custom === true && location.reachable === false;
    return (
      <div className="storage-row" data-kind={kind}>
        <div className="storage-row__head">
          <strong>{title}</strong>
          <span className="settings-badge">{location.custom ? t.custom : t.standard}</span>
        </div>
        <p className="settings-hint">{hint}</p>
        <p className="storage-row__path">
          {location.path} · {storageSizeText(location.sizeBytes)}
          {unreachable && ` · ${t.unreachable}`}
        </p>
        {location.locked ? (
          <p className="settings-note">{t.locked}</p>
        ) : (
          <div className="settings-buttons">
            {isDesktopRuntime() && (
              <button type="button" disabled={busy} onClick={() => void choose(kind)}>
                {t.change}
              </button>
            )}
            {location.custom && (
              <button type="button" disabled={busy} onClick={() => ask(kind, null)}>
                {t.reset}
              </button>
            )}
            <button type="button" disabled={busy || unreachable} onClick={() => void run(async () => (await client.reveal(location.path), ''))}>
              {t.show}
            </button>
          </div>
        )}
        {kind === 'cache' && <p className="settings-note">{t.cacheNote}</p>}
      </div>
    );
  };

  return (
    <section className="settings-section storage-section">
      <h3>{t.title}</h3>
      <p className="settings-hint">{t.intro}</p>
      {row('models', t.models, t.modelsHint, locations.models)}
      {moveAsk && (
        <div className="storage-ask" role="alertdialog">
          <p>{fillTemplate(t.moveAsk, { size: storageSizeText(moveAsk.size), to: moveAsk.to })}</p>
          <button type="button" disabled={busy} onClick={() => void change('models', moveAsk.path, true)}>
            {t.moveYes}
          </button>
          <button type="button" disabled={busy} onClick={() => void change('models', moveAsk.path, false)}>
            {t.moveNo}
          </button>
          <button type="button" disabled={busy} onClick={() => setMoveAsk(null)}>
            {t.cancel}
          </button>
        </div>
      )}
      {row('cache', t.cache, t.cacheHint, locations.cache)}
      {oldCache && (
        <div className="storage-ask">
          <p>{oldCache.path}</p>
          <button
            type="button"
            disabled={busy}
            onClick={() =>
              void run(async () => {
                const { freedBytes } = await client.clearCache(oldCache.path);
                setOldCache(null);
                return fillTemplate(t.done, { n: 1, size: storageSizeText(freedBytes) });
              })
            }
          >
            {fillTemplate(t.clearOld, { size: storageSizeText(oldCache.size) })}
          </button>
          <button type="button" disabled={busy} onClick={() => setOldCache(null)}>
            {t.keepOld}
          </button>
        </div>
      )}
      <div className="storage-row" data-kind="temp">
        <strong>{t.tempTitle}</strong>
        <p className="settings-hint">{t.tempHint}</p>
        <p className="storage-row__path">
          {storageSizeText(locations.temp.sizeBytes)} · {locations.temp.path}
        </p>
        <div className="settings-buttons">
          {([false, true] as const).map((all) => (
            <button
              key={String(all)}
              type="button"
              disabled={busy || locations.temp.sizeBytes === 0}
              onClick={() =>
                void run(async () => {
                  const { removed, freedBytes } = await client.cleanTemp(all);
                  setLocations(await client.locations());
                  return fillTemplate(t.done, { n: removed, size: storageSizeText(freedBytes) });
                })
              }
            >
              {all ? t.cleanAll : t.cleanOld}
            </button>
          ))}
        </div>
      </div>
      {status && (
        <p className="settings-status" role="status">
          {status}
        </p>
      )}
    </section>
  );
}
