-- Curriculum content and the level catalogue of the seed database.
begin;

insert into Curriculums (entityId, code) values (1, 'CORE'), (2, 'CBSE');

insert into Grades (entityId, code, name) values
  (1, '1', 'Grade 1'),
  (2, '2', 'Grade 2'),
  (3, '3', 'Grade 3'),
  (4, '4', 'Grade 4'),
  (5, '5', 'Grade 5'),
  (6, 'KG', 'KG');

insert into Domains (entityId, code, name) values
  (1, 'NUM', 'Numbers'),
  (2, 'OPS', 'Operations'),
  (3, 'MEAS', 'Measurement');

insert into Topics (entityId, code, name, category, subCategory, sequence, domainId) values
  (1, 'COUNT', 'Counting and Cardinality', 'Numbers', 'Counting', 1, 1),
  (2, 'ADD10', 'Addition within 10', 'Operations', 'Addition', 2, 2),
  (3, 'ADD20', 'Addition within 20', 'Operations', 'Addition', 3, 2),
  (4, 'SUB20', 'Subtraction within 20', 'Operations', 'Subtraction', 4, 2),
  (5, 'WEIGH', 'Comparing Weights', 'Measurement', 'Weight', 5, 3);

insert into Skills (entityId, code, lastNAnswerToConsider, minAccuracy, minCorrectAnswers, name,
                    percentageCorrectAnswerPerPlay, sequence, topicId) values
  (1, 'COUNT_TO_10', 10, 80, 8, 'Count to 10', 70, 1, 1),
  (2, 'MAKE_10', 10, 80, 8, 'Make 10', 70, 2, 2),
  (3, 'FRIENDLY_NUMBERS', 10, 80, 8, 'Friendly numbers', 70, 3, 3),
  (4, 'TAKE_AWAY', 10, 75, 7, 'Take away', 70, 4, 4),
  (5, 'BALANCE', 10, 75, 7, 'Balance two sides', 70, 5, 5);

insert into Grade_Skills (gradeId, skillId, curriculumId) values
  (6, 1, 1), (6, 2, 1), (1, 2, 1), (1, 3, 1), (1, 5, 1), (2, 3, 1), (2, 4, 1), (2, 5, 1),
  (6, 1, 2), (1, 1, 2), (1, 2, 2), (2, 3, 2), (3, 4, 2), (3, 5, 2);

insert into Levels (entityId, name, code, type, jsonFile, sequence) values
  (1, 'Level 1', 'B001', 'BRIDGE', 'bridge-001.tmx', 1),
  (2, 'Level 2', 'B002', 'BRIDGE', 'bridge-002.tmx', 2),
  (3, 'Level 3', 'W001', 'BALANCING', 'balancing-001.tmx', 3),
  (4, 'Level 4', 'B003', 'BRIDGE', 'bridge-003.tmx', 4),
  (5, 'Level 5', 'W002', 'BALANCING', 'balancing-002.tmx', 5),
  (6, 'Level 6', 'F001', 'FIRE_WATER', 'fire-water-001.tmx', 6);

commit;
