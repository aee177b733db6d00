// Reference guides over the program picture: the thirds, the centre cross and the centre dot.
import type { PreviewGuides } from './previewOverlayTypes.ts';

export function GuidesOverlay({ guides }: { readonly guides: PreviewGuides }) {
  return (
    <div className="preview-guides-overlay" aria-hidden="true">
      {guides.thirdGrid && (
        <>
          <span className="preview-guides-third-v" style={{ left: '33.3333%' }} />
          <span className="preview-guides-third-v" style={{ left: '66.6666%' }} />
          <span className="preview-guides-third-h" style={{ top: '33.3333%' }} />
          <span className="preview-guides-third-h" style={{ top: '66.6666%' }} />
        </>
      )}
      {guides.crosshair && (
        <>
          <span className="preview-guides-cross-x" />
          <span className="preview-guides-cross-y" />
        </>
      )}
      {guides.centerPoint && <span className="preview-guides-center-point" />}
    </div>
  );
}
