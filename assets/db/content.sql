-- Curriculum content of the seed database.
begin;

-- The curricula a learner's skills are read in: CORE, or CBSE in India.
insert into Curriculums (entityId, code) values (1, 'CORE'), (2, 'CBSE');

-- School years; the grade view's first button is KG, whose id is 6.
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
  (3, 'MEAS', 'Measurement'),
  (4, 'PV', 'Place Value'),
  (5, 'ALG', 'Algebraic Thinking');

insert into Topics (entityId, code, name, category, subCategory, sequence, domainId) values
  (1, 'COUNT', 'Counting and Cardinality', 'Numbers', 'Counting', 1, 1),
  (2, 'ADD10', 'Addition within 10', 'Operations', 'Addition', 2, 2),
  (3, 'ADD20', 'Addition within 20', 'Operations', 'Addition', 3, 2),
  (4, 'SUB20', 'Subtraction within 20', 'Operations', 'Subtraction', 4, 2),
  (5, 'WEIGH', 'Comparing Weights', 'Measurement', 'Weight', 5, 3),
  (6, 'TENS', 'Tens and Ones', 'Place Value', 'Tens', 6, 4),
  (7, 'ADD100', 'Addition and Subtraction within 100', 'Operations', 'Two-digit', 7, 2),
  (8, 'ADD1000', 'Addition and Subtraction within 1000', 'Operations', 'Three-digit', 8, 2),
  (9, 'EQUAL', 'The Meaning of Equal', 'Algebraic Thinking', 'Equality', 9, 5),
  (10, 'UNKNOWN', 'Finding the Unknown Number', 'Algebraic Thinking', 'Unknowns', 10, 5),
  (11, 'MULT', 'Equal Groups', 'Operations', 'Multiplication', 11, 2),
  (12, 'PART', 'Splitting Numbers', 'Numbers', 'Decomposition', 12, 1);

-- Skills, with how a learner shows mastery: the last N answers looked at,
-- the accuracy and number of right answers needed, and the share of right
-- answers a play should reach.
insert into Skills (entityId, code, lastNAnswerToConsider, minAccuracy, minCorrectAnswers, name,
                    percentageCorrectAnswerPerPlay, sequence, topicId) values
  (1, 'COUNT_TO_10', 10, 80, 8, 'Count to 10', 70, 1, 1),
  (2, 'MAKE_10', 10, 80, 8, 'Make 10', 70, 2, 2),
  (3, 'FRIENDLY_NUMBERS', 10, 80, 8, 'Friendly numbers', 70, 3, 3),
  (4, 'TAKE_AWAY', 10, 75, 7, 'Take away', 70, 4, 4),
  (5, 'BALANCE', 10, 75, 7, 'Balance two sides', 70, 5, 5),
  (6, 'COUNT_TO_20', 10, 80, 8, 'Count to 20', 70, 6, 1),
  (7, 'SPLIT_10', 10, 80, 8, 'Split a number up to 10', 70, 7, 12),
  (8, 'ADD_TO_20', 10, 80, 8, 'Add within 20', 70, 8, 3),
  (9, 'SUB_FROM_20', 10, 75, 7, 'Subtract within 20', 70, 9, 4),
  (10, 'TENS_AND_ONES', 10, 80, 8, 'Tens and ones', 70, 10, 6),
  (11, 'ADD_TENS', 10, 80, 8, 'Add whole tens', 70, 11, 7),
  (12, 'ADD_WITHIN_100', 12, 75, 9, 'Add within 100', 65, 12, 7),
  (13, 'SUB_WITHIN_100', 12, 75, 9, 'Subtract within 100', 65, 13, 7),
  (14, 'EQUAL_SIDES', 10, 80, 8, 'Both sides equal', 70, 14, 9),
  (15, 'MISSING_ADDEND', 12, 75, 9, 'The missing number', 65, 15, 10),
  (16, 'HEAVIER_LIGHTER', 10, 80, 8, 'Heavier and lighter', 70, 16, 5),
  (17, 'ADD_WITHIN_1000', 12, 70, 9, 'Add within 1000', 60, 17, 8),
  (18, 'SUB_WITHIN_1000', 12, 70, 9, 'Subtract within 1000', 60, 18, 8),
  (19, 'EQUAL_GROUPS', 12, 70, 9, 'Equal groups', 60, 19, 11),
  (20, 'BALANCE_UNKNOWN', 12, 70, 9, 'Balance with an unknown', 60, 20, 10),
  -- the level catalogue's own skills
  (21, 'BONDS_TO_10', 10, 80, 8, 'Number bonds to 10', 70, 21, 12),
  (22, 'BONDS_TO_20', 10, 80, 8, 'Number bonds to 20', 70, 22, 12),
  (23, 'ADD_SUB_BLOCKS', 10, 80, 8, 'Add and take away with blocks', 70, 23, 2),
  (24, 'BALANCE_WEIGHTS', 10, 75, 7, 'Balance the weights', 70, 24, 5),
  (25, 'PUT_OUT_FIRES', 10, 75, 7, 'Put out fires with water', 70, 25, 11);

-- Which skills each grade works on, per curriculum.
insert into Grade_Skills (gradeId, skillId, curriculumId) values
  -- CORE
  (6, 1, 1), (6, 2, 1), (6, 6, 1), (6, 7, 1), (6, 16, 1),
  (1, 2, 1), (1, 3, 1), (1, 5, 1), (1, 8, 1), (1, 9, 1), (1, 10, 1), (1, 14, 1),
  (2, 3, 1), (2, 4, 1), (2, 5, 1), (2, 11, 1), (2, 12, 1), (2, 13, 1), (2, 15, 1),
  (3, 12, 1), (3, 13, 1), (3, 15, 1), (3, 17, 1), (3, 18, 1), (3, 19, 1),
  (4, 17, 1), (4, 18, 1), (4, 19, 1), (4, 20, 1),
  (5, 17, 1), (5, 18, 1), (5, 19, 1), (5, 20, 1),
  -- CBSE
  (6, 1, 2), (6, 6, 2), (6, 16, 2),
  (1, 1, 2), (1, 2, 2), (1, 7, 2), (1, 8, 2), (1, 5, 2),
  (2, 3, 2), (2, 9, 2), (2, 10, 2), (2, 14, 2),
  (3, 4, 2), (3, 5, 2), (3, 11, 2), (3, 12, 2), (3, 13, 2), (3, 15, 2),
  (4, 17, 2), (4, 18, 2), (4, 19, 2), (4, 20, 2),
  (5, 17, 2), (5, 18, 2), (5, 19, 2), (5, 20, 2),
  -- the level catalogue's own skills, in both curricula
  (6, 21, 1), (6, 23, 1), (6, 25, 1), (1, 25, 1), (2, 22, 1), (2, 24, 1), (2, 25, 1),
  (3, 22, 1), (3, 24, 1), (3, 25, 1), (4, 22, 1), (4, 25, 1), (5, 22, 1), (5, 25, 1),
  (6, 21, 2), (6, 23, 2), (6, 25, 2), (1, 25, 2), (2, 22, 2), (2, 24, 2), (2, 25, 2),
  (3, 22, 2), (3, 24, 2), (3, 25, 2), (4, 22, 2), (4, 25, 2), (5, 22, 2), (5, 25, 2);

-- The Levels rows are not here: the build writes them from the level
-- catalogue (assets/levels/catalogue.txt, "make_levels sql" in tools/) and
-- runs them after this file.

commit;
