// A group of choice cards, each with a title, a sample and a one-line summary; the chosen card is
// pressed. The loop and dynamic caption editors offer their kinds this way.
import type { ReactElement } from 'react';
import './ChoiceCards.css';

export interface ChoiceCard<K extends string> {
  readonly key: K;
  readonly title: string;
  readonly sample: string;
  readonly summary: string;
}

export interface ChoiceCardsProps<K extends string> {
  /** The group's accessible name. */
  readonly name: string;
  readonly cards: readonly ChoiceCard<K>[];
  readonly chosen: K | undefined;
  readonly onChoose: (key: K) => void;
}

export function ChoiceCards<K extends string>({ name, cards, chosen, onChoose }: ChoiceCardsProps<K>): ReactElement {
  return (
    <div className="choice-cards" role="radiogroup" aria-label={name}>
      {cards.map((card) => (
        <button
          key={card.key}
          type="button"
          role="radio"
          aria-checked={chosen === card.key}
          className={chosen === card.key ? 'choice-card is-on' : 'choice-card'}
          onClick={() => onChoose(card.key)}
        >
          <strong>{card.title}</strong>
          <span className={`choice-card-sample is-${card.key}`}>{card.sample}</span>
          <span className="choice-card-summary">{card.summary}</span>
        </button>
      ))}
    </div>
  );
}
