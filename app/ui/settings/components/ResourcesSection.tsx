// Downloadable resources: per group its state and buttons, per resource its size, source, licence
// and progress. The list is read again every 700 ms while something downloads.
import { useCallback, useEffect, useState } from 'react';
import { storageSizeText, type InterfaceLanguage } from '../settingsModel.ts';
import type { ResourceEntry, ResourceList, StorageClient } from '../storageClient.ts';

const TEXTS = {
  zh: {
    title: '資源下載',
    intro: 'AI 模型這類大檔沒有包在 App 裡。要用哪個功能就下載哪一組；不用了隨時可以刪掉、把空間拿回來。',
    ready: '可以用了',
    partial: '下載了一部分',
    none: '還沒下載',
    downloading: '下載中',
    download: '下載',
    remove: '刪除',
    cancel: '取消',
    retry: '再試一次',
    downloaded: '已下載',
    failed: '失敗',
    folder: '存放位置',
    offline: '連不到 App 的背景服務。請關掉設定再開一次。',
    from: '來源',
    licence: '授權',
  },
  en: {
    title: 'Downloads',
    intro: 'Large files such as AI models are not shipped inside the app. Download the ones you need; delete them any time to free space.',
    ready: 'Ready',
    partial: 'Partly downloaded',
    none: 'Not downloaded',
    downloading: 'Downloading',
    download: 'Download',
    remove: 'Delete',
    cancel: 'Cancel',
    retry: 'Retry',
    downloaded: 'Downloaded',
    failed: 'Failed',
    folder: 'Stored in',
    offline: "Cannot reach the app's background service. Reopen settings and try again.",
    from: 'from',
    licence: 'licence',
  },
} as const;

type Texts = (typeof TEXTS)[InterfaceLanguage];

/** A group's state from its resources. */
export function groupState(resources: readonly ResourceEntry[], t: Texts): string {
  if (resources.length > 0 && resources.every((r) => r.status === 'installed')) return t.ready;
  if (resources.some((r) => r.status === 'downloading')) return t.downloading;
  if (resources.some((r) => r.status === 'installed')) return t.partial;
  return t.none;
}

function resourceStatus(resource: ResourceEntry, t: Texts): string {
  if (resource.status === 'installed') return t.downloaded;
  if (resource.status === 'downloading') return `${Math.floor((100 * resource.receivedBytes) / Math.max(1, resource.bytes))}%`;
  return resource.status === 'failed' ? t.failed : t.none;
}

export function ResourcesSection({ client, language }: { readonly client: StorageClient; readonly language: InterfaceLanguage }) {
  const t = TEXTS[language];
  const [list, setList] = useState<ResourceList | null>(null);
  const [failed, setFailed] = useState(false);
  const en = language === 'en';

  const apply = useCallback((work: Promise<ResourceList>) => {
    work.then(
      (reply) => {
        setList(reply);
        setFailed(false);
      },
      () => setFailed(true),
    );
  }, []);

  useEffect(() => apply(client.resources()), [apply, client]);
  const downloading = list?.resources.some((r) => r.status === 'downloading') ?? false;
  useEffect(() => {
    if (!downloading) return;
    const timer = setInterval(() => apply(client.resources()), 700);
    return () => clearInterval(timer);
  }, [apply, client, downloading]);

  const act = (resources: readonly ResourceEntry[], action: 'download' | 'cancel' | 'remove'): void => {
    apply(resources.reduce<Promise<ResourceList>>((previous, r) => previous.then(() => client.resourceAction(r.id, action)), Promise.resolve(list as ResourceList)));
  };

  return (
    <section className="settings-section resources-section">
      <h3>{t.title}</h3>
      <p className="settings-hint">{t.intro}</p>
      {failed && <p className="settings-note settings-note--error">{t.offline}</p>}
      {list && (
        <>
          <p className="settings-note">
            {t.folder}：{list.directory}
          </p>
          {list.groups.map((group) => {
            const members = list.resources.filter((r) => r.group === group.id);
            const busy = members.some((r) => r.status === 'downloading');
            const needed = members.filter((r) => r.status === 'missing' || r.status === 'failed');
            const remaining = needed.reduce((sum, r) => sum + r.bytes - r.receivedBytes, 0);
            return (
              <div key={group.id} className="resource-group">
                <div className="resource-group__head">
                  <strong>{en ? (group.nameEn ?? group.name) : group.name}</strong>
                  <span className="settings-badge">{groupState(members, t)}</span>
                  {busy && (
                    <button
                      type="button"
                      onClick={() =>
                        act(
                          members.filter((r) => r.status === 'downloading'),
                          'cancel',
                        )
                      }
                    >
                      {t.cancel}
                    </button>
                  )}
                  {!busy && needed.length > 0 && (
                    <button type="button" onClick={() => act(needed, 'download')}>
                      {t.download}（{storageSizeText(remaining)}）
                    </button>
                  )}
                  {!busy && members.some((r) => r.status === 'installed') && (
                    <button
                      type="button"
                      onClick={() =>
                        act(
                          members.filter((r) => r.status === 'installed'),
                          'remove',
                        )
                      }
                    >
                      {t.remove}
                    </button>
                  )}
                </div>
                <p className="settings-hint">{en ? (group.descriptionEn ?? group.description) : group.description}</p>
                <ul>
                  {members.map((r) => (
                    <li key={r.id} className={`resource resource--${r.status}`}>
                      <span>{en ? (r.nameEn ?? r.name) : r.name}</span>
                      <span className="settings-hint">
                        {storageSizeText(r.bytes)} · {t.from} {r.source ?? ''} · {t.licence} {r.licence ?? ''}
                      </span>
                      {r.status === 'downloading' && <progress max={r.bytes} value={r.receivedBytes} />}
                      {r.status === 'failed' && r.error && <span className="settings-note--error">{r.error}</span>}
                      <span>{resourceStatus(r, t)}</span>
                      <button type="button" onClick={() => act([r], r.status === 'downloading' ? 'cancel' : r.status === 'installed' ? 'remove' : 'download')}>
                        {r.status === 'downloading' ? t.cancel : r.status === 'installed' ? t.remove : r.status === 'failed' ? t.retry : t.download}
                      </button>
                    </li>
                  ))}
                </ul>
              </div>
            );
          })}
        </>
      )}
    </section>
  );
}
