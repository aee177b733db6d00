// The text card renderer as a component: the card's element description drawn as markup into a
// host element that fills the canvas area, with the perspective sides placed after layout. The
// markup is built with escaped text and checked style values only. What is drawn from the laid-out
// glyphs (perspective sides, GPU bevel and extrusion) is drawn after each layout.
import { useEffect, useLayoutEffect, useMemo, useRef } from 'react';
import { toMarkup } from '../textPaint/markup.ts';
import { finishCardLayout } from './cardCanvases.ts';
import { textOverlayElement, type TextOverlayProps } from './textCardRenderer.ts';
import { attachTextSelection } from './textSelection.ts';

export function TextOverlayRenderer(props: TextOverlayProps) {
  const markup = useMemo(() => toMarkup(textOverlayElement(props)), [props]);
  const host = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (host.current) finishCardLayout(host.current);
  }, [markup]);
  // The editing hooks read the latest properties, so the listeners stay for the element's life.
  const latest = useRef(props);
  latest.current = props;
  const editable = props.onEditText !== undefined || props.onTextSelectionChange !== undefined;
  useEffect(() => {
    if (!host.current || !editable) return undefined;
    return attachTextSelection(host.current, () => ({
      clipId: latest.current.clip.id,
      text: latest.current.text,
      onEditText: latest.current.onEditText,
      onTextSelectionChange: latest.current.onTextSelectionChange,
    }));
  }, [editable]);
  return <div ref={host} className="text-overlay-host" style={{ position: 'absolute', inset: 0 }} dangerouslySetInnerHTML={{ __html: markup }} />;
}
