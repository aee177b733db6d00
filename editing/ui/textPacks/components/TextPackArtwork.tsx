// A text pack shown as a small artwork: its custom poster or motion clip when the pack has one that
// is usable here, else a live rendition of its sample text in its own colours and font. A custom
// motion clip on a card is scrubbed by the pointer or the arrow keys.
import { useEffect, useMemo, useRef, useState, type CSSProperties, type KeyboardEvent, type PointerEvent } from 'react';
import type { TextPack, TextPackPreviewAssetRef } from '../../../../pages/ui/textPacks/textPack.ts';
import { graphicLayerArtworkStyle, textPackArtworkStyle } from '../../../../pages/ui/textPacks/textPackArtworkStyle.ts';
import { ENTER_PREVIEW_TOKENS } from '../../../../pages/ui/textMotion/motionPreviewTokens.ts';
import { previewAssetHealth, type AssetHealth } from '../textPackStores.ts';

const NONE: AssetHealth = { status: 'none', url: null, issue: null };
const CHECKING: AssetHealth = { status: 'checking', url: null, issue: null };

/** The media health of one cached ref, checked again when the ref changes. */
export function usePreviewAssetHealth(ref: TextPackPreviewAssetRef | undefined): AssetHealth {
  const signature = ref ? `${ref.cacheKey}:${ref.updatedAt ?? ''}` : '';
  const [health, setHealth] = useState<{ signature: string; health: AssetHealth }>({ signature: '', health: NONE });
  useEffect(() => {
    let live = true;
    void previewAssetHealth(ref).then((found) => {
      if (live) setHealth({ signature, health: found });
    });
    return () => {
      live = false;
    };
    // The ref is read through its signature.
  }, [signature]);
  if (!ref) return NONE;
  return health.signature === signature ? health.health : CHECKING;
}

/** The media health of a pack's two refs, each checked again when it changes. */
export function useTextPackPreviewAssets(pack: TextPack): { readonly poster: AssetHealth; readonly motion: AssetHealth } {
  return { poster: usePreviewAssetHealth(pack.preview.assets?.poster), motion: usePreviewAssetHealth(pack.preview.assets?.motion) };
}

function offlineLabel(poster: AssetHealth, motion: AssetHealth): string {
  const word = (health: AssetHealth, name: string) => (health.status === 'missing' ? `${name}離線` : health.status === 'invalid' ? `${name}損壞` : '');
  return [word(poster, '縮圖'), word(motion, '短影片')].filter(Boolean).join('、');
}

export interface TextPackArtworkProps {
  readonly pack: TextPack;
  readonly autoPlay?: boolean;
  readonly variant?: 'card' | 'dialog';
}

export function TextPackArtwork({ pack, autoPlay = false, variant = 'card' }: TextPackArtworkProps) {
  const health = useTextPackPreviewAssets(pack);
  const [failed, setFailed] = useState<{ poster?: string; motion?: string }>({});
  const [progress, setProgress] = useState(0);
  const [scrubbing, setScrubbing] = useState(false);
  const video = useRef<HTMLVideoElement>(null);
  const pending = useRef(0);
  const frame = useRef(0);
  const posterUrl = health.poster.url && health.poster.url !== failed.poster ? health.poster.url : null;
  const motionUrl = health.motion.url && health.motion.url !== failed.motion ? health.motion.url : null;
  const scrubbable = Boolean(motionUrl) && !autoPlay;

  useEffect(() => () => cancelAnimationFrame(frame.current), []);
  useEffect(() => {
    if (motionUrl) return;
    cancelAnimationFrame(frame.current);
    frame.current = 0;
    pending.current = 0;
    setProgress(0);
    setScrubbing(false);
  }, [motionUrl]);

  const seekTo = (value: number) => {
    setProgress(value);
    const element = video.current;
    if (!element) return;
    element.pause();
    const duration = element.duration;
    if (Number.isFinite(duration) && duration > 0) element.currentTime = Math.min(duration * 0.999, duration * value);
  };
  const schedule = (value: number) => {
    pending.current = Math.min(1, Math.max(0, value));
    setScrubbing(true);
    if (typeof requestAnimationFrame !== 'function') return seekTo(pending.current);
    if (frame.current) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      seekTo(pending.current);
    });
  };
  const reset = () => {
    cancelAnimationFrame(frame.current);
    frame.current = 0;
    pending.current = 0;
    setProgress(0);
    setScrubbing(false);
    if (video.current) {
      video.current.pause();
      video.current.currentTime = 0;
    }
  };
  const onPointer = (event: PointerEvent<HTMLDivElement>) => {
    if (!scrubbable || event.pointerType === 'touch') return;
    const box = event.currentTarget.getBoundingClientRect();
    schedule(box.width > 0 ? (event.clientX - box.left) / box.width : 0);
  };
  const onKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (!scrubbable) return;
    const moves: Record<string, number> = { ArrowLeft: pending.current - 0.1, ArrowRight: pending.current + 0.1, Home: 0, End: 1 };
    const next = moves[event.key];
    if (next === undefined) return;
    event.preventDefault();
    schedule(next);
  };

  const enter = pack.payload.enterAnimation as { enabled?: boolean; type?: string } | null | undefined;
  const token = enter?.enabled ? (ENTER_PREVIEW_TOKENS[enter.type ?? ''] ?? 'none') : 'none';
  // Worked out once per pack: a scrub re-renders the card every frame.
  const look = useMemo(() => textPackArtworkStyle(pack, variant), [pack, variant]);
  const layers = (pack.payload.graphicLayers ?? []).filter((layer) => layer.enabled);
  const offline = offlineLabel(health.poster, health.motion);
  const name = `${pack.name} ${motionUrl ? (autoPlay ? '自訂短影片預覽' : '自訂短影片預覽；滑過左右移動可預覽，離開回縮圖；鍵盤左右鍵可預覽') : posterUrl ? '自訂縮圖' : autoPlay ? '動態預覽' : '縮圖；滑過可預覽動作'}`;
  const percent = Math.round(progress * 100);
  const classes = [
    'text-pack-artwork',
    'motion-preview-host',
    `is-${variant}`,
    autoPlay ? 'is-playing' : '',
    scrubbing ? 'is-scrubbing' : '',
    posterUrl || motionUrl ? 'has-custom-preview' : '',
    posterUrl ? 'has-custom-poster' : '',
    motionUrl ? 'has-custom-motion' : '',
    offline ? 'has-offline-preview' : '',
  ].filter(Boolean);

  return (
    <div
      className={classes.join(' ')}
      style={look.host as CSSProperties}
      tabIndex={0}
      aria-label={name}
      {...(scrubbable
        ? {
            role: 'slider',
            'aria-orientation': 'horizontal' as const,
            'aria-valuemin': 0,
            'aria-valuemax': 100,
            'aria-valuenow': percent,
            'aria-valuetext': `預覽位置 ${percent}%`,
            'aria-keyshortcuts': 'ArrowLeft ArrowRight Home End',
            'data-scrub-progress': percent,
          }
        : {})}
      onPointerEnter={onPointer}
      onPointerMove={onPointer}
      onPointerLeave={scrubbable ? reset : undefined}
      onPointerCancel={scrubbable ? reset : undefined}
      onFocus={scrubbable ? () => schedule(pending.current) : undefined}
      onBlur={scrubbable ? reset : undefined}
      onKeyDown={onKey}
    >
      {motionUrl ? (
        <video
          ref={video}
          className="text-pack-custom-preview is-motion"
          src={motionUrl}
          poster={posterUrl ?? undefined}
          muted
          playsInline
          autoPlay={autoPlay}
          loop={autoPlay}
          preload={autoPlay ? 'auto' : 'metadata'}
          onLoadedMetadata={() => !autoPlay && seekTo(pending.current)}
          onError={() => {
            setScrubbing(false);
            setFailed((old) => ({ ...old, motion: motionUrl }));
          }}
        />
      ) : posterUrl ? (
        <img className="text-pack-custom-preview is-poster" src={posterUrl} alt="" onError={() => setFailed((old) => ({ ...old, poster: posterUrl }))} />
      ) : (
        <div className={`motion-preview-enter motion-preview-${token}`}>
          <div className={look.loopClassName} style={look.loop as CSSProperties}>
            <div className="text-pack-artwork-layout" style={look.layout as CSSProperties}>
              <div className="text-pack-artwork-box" style={look.box as CSSProperties | undefined}>
                <span className="text-pack-artwork-text" style={look.text as CSSProperties}>
                  {look.characters
                    ? look.characters.map((character, index) => (
                        <span
                          key={index}
                          className="text-pack-artwork-char"
                          style={{
                            display: 'inline-block',
                            ...(character.color ? { color: character.color } : {}),
                            ...(character.transform ? { transform: character.transform } : {}),
                          }}
                        >
                          {character.text}
                        </span>
                      ))
                    : pack.preview.sampleText}
                </span>
              </div>
              {layers.map((layer) => (
                <span key={layer.id} className="text-pack-artwork-extra-layer" style={graphicLayerArtworkStyle(layer.style, variant) as CSSProperties}>
                  {layer.contentSource === 'clip' ? pack.preview.sampleText : (layer.text ?? '')}
                </span>
              ))}
            </div>
          </div>
        </div>
      )}
      {scrubbable && <span className="text-pack-scrub-progress" aria-hidden="true" style={{ '--text-pack-scrub-progress': progress } as CSSProperties} />}
      {offline && <span className="text-pack-artwork-offline">{offline}</span>}
      <span className="text-pack-artwork-origin">{pack.origin === 'user' ? 'My Pack' : '內建'}</span>
    </div>
  );
}
